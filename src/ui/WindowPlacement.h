#pragma once

#include <QRect>
#include <QString>

class QWidget;

// A window's remembered frame on this desktop.
namespace WindowPlacement {

// The window's frame as its preference stores it: its inside, without the window manager's border.
QString frameText(const QWidget* window);

// Gives the window the frame WindowGeometry::placement() chooses for it; built is its frame as made.
void restore(QWidget* window, const QString& stored, const QRect& built);

} // namespace WindowPlacement
