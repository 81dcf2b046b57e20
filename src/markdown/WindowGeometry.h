#pragma once

#include <QRect>
#include <QString>

// A window frame as the library keeps it in a preference: Top, Left, Width and Height as decimal
// integers joined by ",".
namespace WindowGeometry {

// Each field is read as the number at its start (0 when it starts with none) and a missing field is 0,
// so a damaged value still gives a frame; values are held to plus or minus a million.
QRect fromText(const QString& text);
QString toText(const QRect& frame);

} // namespace WindowGeometry
