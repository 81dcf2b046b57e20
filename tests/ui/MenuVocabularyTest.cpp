/*
 * Checks how menu shortcuts turn into Qt's portable key names, and that the menu entries are
 * unique and in a usable order. Cmd becomes Ctrl, Option becomes Alt and Control becomes Meta; the
 * shortcuts without a modifier are not window-wide.
 */
#include "ui/MenuVocabulary.h"

#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(MenuVocabulary, ShortcutWordsBecomeThisDesktopsKeys) {
    // In "Cmd++" the first plus separates and the second is the key itself, so plain splitting at
    // the plus sign would lose it.
    const struct {
        const char* written;
        const char* portable;
        bool windowWide;
    } cases[] = {
        {"Cmd+N", "Ctrl+N", true},
        {"Cmd+Shift+N", "Ctrl+Shift+N", true},
        {"Cmd+Option+S", "Ctrl+Alt+S", true},
        {"Control+F", "Meta+F", true},
        {"Cmd++", "Ctrl++", true},
        {"Cmd+-", "Ctrl+-", true},
        {"Cmd+,", "Ctrl+,", true},
        {"Cmd+backspace", "Ctrl+Backspace", true},
        {"Return", "Return", false},
        {"backspace", "Backspace", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuVocabulary::translateShortcut(QString::fromLatin1(c.written)), QString::fromLatin1(c.portable))
            << c.written;
        EXPECT_EQ(MenuVocabulary::isWindowShortcut(QString::fromLatin1(c.written)), c.windowWide) << c.written;
    }
}

TEST(MenuVocabulary, NamesAreUniqueIgnoringCaseAndParentsComeFirst) {
    QSet<QString> seen;
    QSet<QString> menus;
    for (const MenuVocabulary::Entry& entry : MenuVocabulary::entries()) {
        EXPECT_FALSE(seen.contains(entry.name.toLower())) << entry.name.toStdString();
        seen.insert(entry.name.toLower());
        // The parent must match in exact case, although uniqueness ignores case. An entry joins
        // the menu set after this check, so it can't pass as its own parent.
        if (!entry.parent.isEmpty()) {
            EXPECT_TRUE(menus.contains(entry.parent)) << entry.name.toStdString() << " before its menu";
        }
        if (entry.isMenu())
            menus.insert(entry.name);
    }
}

} // namespace
