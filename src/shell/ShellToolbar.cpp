/*
 * Fills the toolbar from one table whose row order fixes the positions the owner uses, so moving a
 * row or removing a gap row makes the owner enable the wrong button. A position outside the table
 * gives a null action, which callers have to check for.
 */
#include "shell/ShellToolbar.h"

#include "ui/Pictures.h"
#include "ui/ToolbarItems.h"

ShellToolbar::ShellToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("ShellToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(24, 24));
    m_items =
        buildToolbarItems(this, {
                                    {"stbAdd", 0, "Add", "Add new Shell Run", Pictures::NewSnippet},
                                    {"stbDelete", 0, "Delete", "Delete selected Shell Run", Pictures::ShellDelete},
                                    {"ToolItem6", 6, "Untitled", "", {}},
                                    {"htbRun", 0, "Run", "Execute selected Shell Run", Pictures::ShellRun},
                                    {"ToolItem4", 6, "Untitled", "", {}},
                                    {"stbEdit", 0, "Edit", "Edit selected Shell Run", Pictures::ShellEdit},
                                });
}
