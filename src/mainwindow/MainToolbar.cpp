/*
 * Builds a fixed toolbar from one table of entries and keeps the list that comes back, which the
 * header's accessors read by position.
 */
#include "mainwindow/MainToolbar.h"

#include "ui/Pictures.h"
#include "ui/ToolbarItems.h"

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent) {
    // QMainWindow's saved state identifies a toolbar by its object name.
    setObjectName(QStringLiteral("MainToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(24, 24));
    // Table order sets the positions: item(3) is Import, after Add and two Untitled entries.
    // Inserting an entry shifts the later ones, and a position outside the list gives null.
    m_items = buildToolbarItems(
        this, {
                  {"ToolItem3", 0, "Add", "Add new Item", Pictures::NewSnippet},
                  {"ToolItem4", 6, "Untitled", "", {}},
                  {"ToolItem5", 1, "Untitled", "", {}},
                  {"ToolItem8", 0, "Import", "Import File", Pictures::ImportFile},
                  {"ToolItem1", 0, "Shell", "Add an Item with the result obtained from a new Shell Session",
                   Pictures::Terminal},
                  {"ToolItem6", 5, "Untitled", "", {}},
                  {"ToolItem12", 0, "Tag Editor", "Add, import and delete tags", Pictures::Tags},
                  {"ToolItem2", 0, "Expander", "Access the Text Expander Editor", Pictures::Expand},
                  {"ToolItem7", 1, "Untitled", "", {}},
                  {"ToolItem10", 6, "Untitled", "", {}},
                  {"ToolItem9", 0, "Search", "Search and Replace text for the selected item", Pictures::Search},
              });
}
