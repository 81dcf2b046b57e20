#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QToolBar;

// One item of a window toolbar. Styles as stored: 0 a push button, 1 a separator line, 5 a fixed
// gap, 6 a stretching gap.
struct ToolbarItem {
    const char* name;
    int style;
    const char* caption;
    const char* helpTag;
    std::function<const QIcon&()> icon;
};

// Appends the items in order; answers their actions by position (gaps included), each named after
// its item.
QList<QAction*> buildToolbarItems(QToolBar* toolbar, const QList<ToolbarItem>& items);
