/*
 * Checks that the main and the shell toolbar hold their items in a fixed order with fixed
 * captions, help tags and pictures, and that a click reaches a listener of the toolbar. Each order
 * is a table of expected rows, which a shared helper compares with the toolbar's actions position
 * by position. Other tests pick items by the same positions, so moving an item means changing
 * those numbers too.
 */
#include "mainwindow/MainToolbar.h"
#include "shell/ShellToolbar.h"
#include "support/QtPrinters.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One row of a table. Style 0 is a button with picture and help tag, 1 a separator, and other
// values are items that have no picture and are no separator. For a style other than 0 the help
// tag and the picture are not compared, so "" and nullptr merely fill the row.
struct Expected {
    const char* name;
    int style;
    const char* caption;
    const char* helpTag;
    const QIcon* picture;
};

void expectItems(const QList<QAction*>& items, const std::vector<Expected>& expected) {
    // Must stop the helper on a mismatch, since the loop indexes the items by the number of
    // expected rows.
    ASSERT_EQ(items.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const QAction* item = items[qsizetype(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(item->objectName(), QString::fromLatin1(e.name));
        EXPECT_EQ(item->text(), QString::fromLatin1(e.caption));
        EXPECT_TRUE(item->isEnabled());
        if (e.style == 0) {
            EXPECT_EQ(item->toolTip(), QString::fromLatin1(e.helpTag));
            ASSERT_NE(e.picture, nullptr);
            // Copies of one QIcon share a cache key, while icons made separately differ even if
            // they look alike. This proves the very same picture, not a similar one.
            EXPECT_EQ(item->icon().cacheKey(), e.picture->cacheKey());
        } else {
            EXPECT_TRUE(item->icon().isNull());
            EXPECT_EQ(item->isSeparator(), e.style == 1);
        }
    }
}

TEST(Toolbars, MainToolbarItemsInOrder) {
    MainToolbar toolbar;
    expectItems(toolbar.items(),
                {
                    {"ToolItem3", 0, "Add", "Add new Item", &Pictures::NewSnippet()},
                    {"ToolItem4", 6, "Untitled", "", nullptr},
                    {"ToolItem5", 1, "Untitled", "", nullptr},
                    {"ToolItem8", 0, "Import", "Import File", &Pictures::ImportFile()},
                    {"ToolItem1", 0, "Shell", "Add an Item with the result obtained from a new Shell Session",
                     &Pictures::Terminal()},
                    {"ToolItem6", 5, "Untitled", "", nullptr},
                    {"ToolItem12", 0, "Tag Editor", "Add, import and delete tags", &Pictures::Tags()},
                    {"ToolItem2", 0, "Expander", "Access the Text Expander Editor", &Pictures::Expand()},
                    {"ToolItem7", 1, "Untitled", "", nullptr},
                    {"ToolItem10", 6, "Untitled", "", nullptr},
                    {"ToolItem9", 0, "Search", "Search and Replace text for the selected item", &Pictures::Search()},
                });
}

TEST(Toolbars, ShellToolbarItemsKeepTheirPositions) {
    ShellToolbar toolbar;
    expectItems(toolbar.items(), {
                                     {"stbAdd", 0, "Add", "Add new Shell Run", &Pictures::NewSnippet()},
                                     {"stbDelete", 0, "Delete", "Delete selected Shell Run", &Pictures::ShellDelete()},
                                     {"ToolItem6", 6, "Untitled", "", nullptr},
                                     {"htbRun", 0, "Run", "Execute selected Shell Run", &Pictures::ShellRun()},
                                     {"ToolItem4", 6, "Untitled", "", nullptr},
                                     {"stbEdit", 0, "Edit", "Edit selected Shell Run", &Pictures::ShellEdit()},
                                 });
    // Counted from zero, so position 3 is the fourth row, htbRun.
    EXPECT_EQ(toolbar.item(3)->text(), QStringLiteral("Run"));
}

TEST(Toolbars, BothAddButtonsShowOnePicture) {
    MainToolbar main;
    ShellToolbar shell;
    EXPECT_EQ(main.item(0)->icon().cacheKey(), shell.item(0)->icon().cacheKey());
}

TEST(Toolbars, AClickReportsTheItemToTheOwner) {
    MainToolbar toolbar;
    toolbar.show();
    QSignalSpy clicked(&toolbar, &QToolBar::actionTriggered);
    // Position 6 is the seventh row of the main toolbar's table, the Tag Editor.
    auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(toolbar.item(6)));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(clicked.count(), 1);
    // compare gives 0 for equal texts, and here "Tag Editor" equals "tag editor" because case is
    // ignored. The first argument of the first recorded signal is the action clicked.
    EXPECT_EQ(
        clicked.first().first().value<QAction*>()->text().compare(QStringLiteral("tag editor"), Qt::CaseInsensitive),
        0);
}

} // namespace
