#include "texttools/FindHelper.h"

#include "support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// FInd Next as the window runs it over listed snippets, from the first row: each step is "row:position" for
// an occurrence selected, or "row" for a row shown without a selection.
QStringList walk(const QString& word, const QStringList& rows, int steps, int listedRows = -1) {
    FindHelper helper(word, int(listedRows < 0 ? rows.size() : listedRows) - 1);
    int shown = 0;
    QStringList seen;
    for (int step = 0; step < steps; ++step) {
        if (const auto found = helper.doSearch(rows.at(shown))) {
            seen << QStringLiteral("%1:%2").arg(shown).arg(*found);
            continue;
        }
        const auto row = helper.rowToShow(int(rows.size()));
        if (!row)
            break;
        // Loading another snippet starts the search at its beginning.
        if (*row != shown)
            helper.lastPosition = 0;
        shown = *row;
        seen << QString::number(shown);
    }
    return seen;
}

TEST(FindNext, WalksTheOccurrencesRowByRowAndWrapsAround) {
    const struct {
        const char* name;
        QString word;
        QStringList rows;
        int steps;
        QStringList expected;
        int listedRows = -1;
    } cases[] = {
        {"two each",
         "foo",
         {"foo foo", "a foo b FOO", "Foo.foo"},
         10,
         {"0:0", "0:4", "1", "1:2", "1:8", "2", "2:0", "2:4", "0", "0:0"}},
        {"a row without the word takes one step", "foo", {"foo", "bar", "foo"}, 5, {"0:0", "1", "2", "2:0", "0"}},
        {"one row wraps inside itself", "ab", {"ab ab"}, 5, {"0:0", "0:3", "0", "0:0", "0:3"}},
        {"occurrences never overlap", "aa", {"aaaa"}, 3, {"0:0", "0:2", "0"}},
        {"an occurrence at the very end", "end", {"the end", "end"}, 3, {"0:4", "1", "1:0"}},
        // Rows deleted since the search: the walk never points past the list, it starts over.
        {"a list shorter than the search", "x", {"x", "x"}, 5, {"0:0", "1", "1:0", "0", "0:0"}, 4},
        {"an empty word finds nothing and stays", "", {"abc", "abc"}, 2, {"0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.word, c.rows, c.steps, c.listedRows), c.expected);
    }
}

TEST(FindNext, AnEmptyListShowsNoRowAndAShortenedTextEndsTheSnippet) {
    FindHelper helper(QStringLiteral("x"), 3);
    EXPECT_EQ(helper.rowToShow(0), std::nullopt);

    ASSERT_EQ(helper.doSearch(QStringLiteral("abcx")), 3);
    EXPECT_EQ(helper.lastPosition, 4);
    EXPECT_EQ(helper.doSearch(QStringLiteral("x")), std::nullopt) << "the edited text is shorter than the position";
    EXPECT_EQ(helper.CurrentCounter, 1);
    EXPECT_EQ(helper.lastPosition, 0);
}

} // namespace
