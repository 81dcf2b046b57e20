/*
 * Pins down how the pattern wrapper searches, replaces and reports trouble, mostly through tables
 * of a pattern, a text and the expected place. Positions and lengths count UTF-16 units, the way
 * QString does. A search keeps its text and place for searchNext, while match takes its text and
 * start anew. Three outcomes are kept apart throughout: a match, no match, and a failure of the
 * pattern or the engine, which must not pass for an empty result.
 */
#include "platform/RegEx.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Backtracks exponentially on a run of "a" not followed by "b", and gives up at its limit. The text
// holds a "b" further on: without one the engine would see at once that nothing can match.
const QString runaway = QStringLiteral("(*LIMIT_MATCH=20000)(a|aa)+b");
// The 30 letters can be split into ones and twos in a huge number of ways, and the "c" makes each
// of them fail.
const QString runawayText = QString(30, QLatin1Char('a')) + QStringLiteral("c b");

// set changes the default options for one case, so an entry shows just the option it is about.
struct DefaultCase {
    const char* name;
    QString pattern;
    std::function<void(RegExOptions&)> set;
    QString target;
    qsizetype start; // -1: no match
    qsizetype length;
};

QString emoji() {
    return QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
}

} // namespace

TEST(RegEx, DefaultsAndOptions) {
    const auto none = [](RegExOptions&) {
    };
    const DefaultCase cases[] = {
        {"letters ignore case", QStringLiteral("abc"), none, QStringLiteral("xABC"), 1, 3},
        {"case sensitive on request", QStringLiteral("abc"), [](RegExOptions& o) { o.caseSensitive = true; },
         QStringLiteral("xABC"), -1, 0},
        {"caret at every line", QStringLiteral("^b"), none, QStringLiteral("a\nb"), 2, 1},
        {"dollar at every line", QStringLiteral("a$"), none, QStringLiteral("a\nb"), 0, 1},
        {"whole text as one line", QStringLiteral("^b"), [](RegExOptions& o) { o.treatTargetAsOneLine = true; },
         QStringLiteral("a\nb"), -1, 0},
        {"dot stops at a line end", QStringLiteral("a.b"), none, QStringLiteral("a\nb"), -1, 0},
        {"white space takes line ends", QStringLiteral(R"(a\sb)"), none, QStringLiteral("a\nb"), 0, 3},
        {"word characters are ASCII", QStringLiteral(R"(\w)"), none, QStringLiteral("\u00e9a"), 1, 1},
        {"empty match counts", QStringLiteral("x*"), none, QStringLiteral("abc"), 0, 0},
        {"empty match refused", QStringLiteral("x*"), [](RegExOptions& o) { o.matchEmpty = false; },
         QStringLiteral("abc"), -1, 0},
        {"lazy pattern forced past empty", QStringLiteral("a??"), [](RegExOptions& o) { o.matchEmpty = false; },
         QStringLiteral("abc"), 0, 1},
        {"caret never empty-matches", QStringLiteral("^"), [](RegExOptions& o) { o.matchEmpty = false; },
         QStringLiteral("a\nb"), -1, 0},
        {"greedy by default", QStringLiteral("a+"), none, QStringLiteral("aaa"), 0, 3},
        {"greedy off", QStringLiteral("a+"), [](RegExOptions& o) { o.greedy = false; }, QStringLiteral("aaa"), 0, 1},
        {"escaped punctuation is literal", QStringLiteral(R"(\<\>\¿)"), none, QStringLiteral("x<>\u00bf"), 1, 3},
        {"quoted text is literal", QStringLiteral(R"(\Qa.b\E)"), none, QStringLiteral("axb a.b"), 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegExOptions options;
        c.set(options);
        RegEx re(c.pattern, options);
        ASSERT_TRUE(re.isValid()) << re.errorString().toStdString();
        const RegExMatch m = re.search(c.target);
        // A failed search has no match either, so without this check a failure would pass in the
        // cases that expect none.
        ASSERT_FALSE(m.failed());
        EXPECT_EQ(m.hasMatch(), c.start >= 0);
        // Also holds without a match: start is then -1, the same value the table uses.
        EXPECT_EQ(m.start(), c.start);
        if (c.start >= 0) {
            EXPECT_EQ(m.length(), c.length);
        }
    }
}

TEST(RegEx, ReplacementSyntax) {
    const struct {
        QString replacement;
        QString expected;
    } cases[] = {
        {QStringLiteral("$2 at $1"), QStringLiteral("host at joe")},
        {QStringLiteral("$0!"), QStringLiteral("joe@host!")},
        {QStringLiteral(R"(a\$1)"), QStringLiteral("a$1")},
        {QStringLiteral("$10"), QStringLiteral("joe0")}, // one digit only
        {QStringLiteral("[$9]"), QStringLiteral("[]")},  // no such sub-expression
        {QStringLiteral("$x $"), QStringLiteral("$x $")},
        {QStringLiteral(R"(back\slash\)"), QStringLiteral(R"(back\slash\)")},
        // A "$" typed by the user and escaped as "\$" comes back exactly, backslashes and all.
        {QStringLiteral(R"(x\\$1)"), QStringLiteral(R"(x\$1)")},
        {QStringLiteral(R"(\1)"), QStringLiteral(R"(\1)")},
    };
    // Group 1 is "joe" and group 2 is "host". The match stands in the middle of the text, so the
    // comparison also shows that "to " and the full stop are kept.
    RegEx re(QStringLiteral(R"((\w+)@(\w+))"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement.toStdString());
        re.setReplacementPattern(c.replacement);
        const RegExReplaceResult r = re.replace(QStringLiteral("to joe@host."));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.text, QStringLiteral("to ") + c.expected + QStringLiteral("."));
    }
}

TEST(RegEx, ReplaceFirstOrAllFromAStart) {
    RegEx re(QStringLiteral("o"));
    re.setReplacementPattern(QStringLiteral("0"));
    EXPECT_EQ(re.replace(QStringLiteral("foo boo")).text, QStringLiteral("f0o boo"));
    // A start limits where matching begins, not what is returned: "foo " comes back whole, and the
    // first "o" from position 3 on is the one at 5.
    EXPECT_EQ(re.replace(QStringLiteral("foo boo"), 3).text, QStringLiteral("foo b0o"));

    RegExOptions all;
    all.replaceAllMatches = true;
    // New options leave the replacement pattern "0" in place, as the results below rely on it.
    re.setOptions(all);
    // From position 2 the letters at 2, 5 and 6 are replaced, and the one at 1 lies before the
    // start.
    const RegExReplaceResult r = re.replace(QStringLiteral("foo boo"), 2);
    EXPECT_EQ(r.text, QStringLiteral("fo0 b00"));
    EXPECT_EQ(r.replacements, 3);
    EXPECT_EQ(re.replace(QStringLiteral("xyz")).replacements, 0);

    // Empty matches: one at every position, never two at the same place.
    RegEx empty(QStringLiteral("x*"), all);
    empty.setReplacementPattern(QStringLiteral("-"));
    // The four matches are empty at 0, "x" at 1, empty at 2 and empty at 3. The two dashes in the
    // middle are the replaced "x" and the empty match right after it.
    EXPECT_EQ(empty.replace(QStringLiteral("axb")).text, QStringLiteral("-a--b-"));
    all.matchEmpty = false;
    RegEx caret(QStringLiteral("^"), all);
    caret.setReplacementPattern(QStringLiteral("> "));
    const RegExReplaceResult unchanged = caret.replace(QStringLiteral("a\nb"));
    EXPECT_TRUE(unchanged.ok);
    EXPECT_EQ(unchanged.replacements, 0);
    EXPECT_EQ(unchanged.text, QStringLiteral("a\nb"));
}

TEST(RegEx, ContinuingSearch) {
    RegEx re(QStringLiteral("x*"));
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    // After an empty match the next search has to move on, or this loop would never end. It ends
    // after the empty match at 3, the end of the text.
    for (RegExMatch m = re.search(QStringLiteral("axb")); m.hasMatch(); m = re.searchNext())
        hits.emplace_back(m.start(), m.length());
    const std::vector<std::pair<qsizetype, qsizetype>> expected{{0, 0}, {1, 1}, {2, 0}, {3, 0}};
    EXPECT_EQ(hits, expected);

    RegEx word(QStringLiteral(R"(\w+)"));
    // The start cuts into the word, and \w+ takes what is left of it from there.
    EXPECT_EQ(word.search(QStringLiteral("one two"), 1).subExpression(), QStringLiteral("ne"));
    EXPECT_EQ(word.searchNext().subExpression(), QStringLiteral("two"));
    EXPECT_FALSE(word.searchNext().hasMatch());
    // Goes back to the beginning of the text and not to the start given to search, so the next hit
    // is "one" and not "ne".
    word.rewind();
    EXPECT_EQ(word.searchNext().subExpression(), QStringLiteral("one"));
    EXPECT_FALSE(word.search(QStringLiteral("one"), 4).hasMatch());
}

TEST(RegEx, SubExpressions) {
    // The RegEx is a temporary and gone after this line, so the match has to stand on its own for
    // the checks below.
    const RegExMatch m = RegEx(QStringLiteral(R"((a)(x)?(b))")).search(QStringLiteral("zab"));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.subExpressionCount(), 3);
    EXPECT_EQ(m.subExpression(1), QStringLiteral("a"));
    // The optional group took no part in the match. It still counts as a group and keeps its
    // number, so "b" stays group 3.
    EXPECT_EQ(m.start(2), -1);
    EXPECT_EQ(m.subExpression(2), QString());
    EXPECT_EQ(m.start(3), 2);
    // The end is one past the last character: "b" is at 2 and ends at 3.
    EXPECT_EQ(m.end(3), 3);
}

TEST(RegEx, PatternErrorsAreReportedWithTheirPlace) {
    for (const bool matchEmpty : {true, false}) {
        RegExOptions options;
        options.matchEmpty = matchEmpty;
        RegEx re(QStringLiteral("ab(c"), options);
        EXPECT_FALSE(re.isValid());
        EXPECT_FALSE(re.errorString().isEmpty());
        // The missing bracket is noticed at the end of "ab(c", which is four characters long.
        EXPECT_EQ(re.errorOffset(), 4); // in the pattern as given, whatever the options add
        // Using a pattern that did not compile must say failed, so that a caller does not read it
        // as text without a match.
        EXPECT_TRUE(re.search(QStringLiteral("abc")).failed());
        EXPECT_TRUE(re.match(QStringLiteral("abc")).failed());
        EXPECT_FALSE(re.replace(QStringLiteral("abc")).ok);
    }
    EXPECT_EQ(RegEx(QStringLiteral("a")).errorOffset(), -1);
}

TEST(RegEx, EngineFailuresAreNeverNoMatch) {
    RegEx re(runaway);
    // The pattern itself compiles; the trouble comes only when it is run.
    ASSERT_TRUE(re.isValid());
    const RegExMatch m = re.search(runawayText);
    EXPECT_TRUE(m.failed());
    EXPECT_FALSE(m.hasMatch());
    EXPECT_FALSE(m.errorString().isEmpty());

    // A replace-all that fails part way gives back the text untouched, not the part it had done.
    RegExOptions all;
    all.replaceAllMatches = true;
    // The limit must stand at the very start of a pattern to be obeyed, so it comes before both
    // alternatives. The "x" at 0 and at 2 match first, and the run of "a" from 4 on then hits the
    // limit with two replacements already found.
    RegEx both(QStringLiteral("(*LIMIT_MATCH=20000)x|(a|aa)+b"), all);
    both.setReplacementPattern(QStringLiteral("y"));
    const QString target = QStringLiteral("x x ") + runawayText + QStringLiteral(" x");
    const RegExReplaceResult r = both.replace(target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, target);
    EXPECT_EQ(r.replacements, 0);
    EXPECT_FALSE(r.errorString.isEmpty());
}

TEST(RegEx, StartsMoveBackToACharacterStart) {
    // Four units in all: "a" at 0, the emoji at 1 and 2, "b" at 3.
    const QString text = QStringLiteral("a") + emoji() + QStringLiteral("b");
    const struct {
        // Position 2 is the second half of the emoji and moves back to 1. Positions outside the
        // text are brought to its nearest end: -3 becomes 0 and 9 becomes 4.
        qsizetype position;
        qsizetype boundary;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {9, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(RegEx::codePointBoundary(text, c.position), c.boundary) << c.position;

    // Starting inside the emoji searches from the emoji, not an engine error.
    RegEx any(QStringLiteral("."));
    const RegExMatch m = any.search(text, 2);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.start(), 1);
    // The dot takes both units of the emoji as one character.
    EXPECT_EQ(m.subExpression(), emoji());
    EXPECT_TRUE(any.match(text, 2).hasMatch());
    any.setReplacementPattern(QStringLiteral("?"));
    // One replacement for the whole emoji, with no half of it left behind.
    EXPECT_EQ(any.replace(text, 2).text, QStringLiteral("a?b"));
}

TEST(RegEx, AnchoredMatchOnlyAtTheStart) {
    const RegEx re(QStringLiteral("b"));
    // There is a "b" at 1, but an anchored match may not move on from 0 to reach it.
    EXPECT_FALSE(re.match(QStringLiteral("abcb"), 0, RegEx::Anchoring::AtStart).hasMatch());
    EXPECT_EQ(re.match(QStringLiteral("abcb"), 1, RegEx::Anchoring::AtStart).start(), 1);
    EXPECT_EQ(re.match(QStringLiteral("abcb"), 2).start(), 3);
    // A view searched from its own start.
    EXPECT_EQ(re.match(QStringView(u"abcb").mid(2)).start(), 1);
}

TEST(RegEx, LoneSurrogatesAreSearchedAsReplacementCharacters) {
    // Half a character cannot come from UTF-8 but can from pasted text; the rest is still searched.
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b c");
    EXPECT_FALSE(RegEx::isValidUtf16(text));
    EXPECT_TRUE(RegEx::isValidUtf16(QStringLiteral("a") + emoji()));
    // The replacement character is one unit too, so positions found in the changed text fit the
    // original.
    EXPECT_EQ(RegEx::withValidUtf16(text), QStringLiteral("a\uFFFDb c"));

    RegEx re(QStringLiteral("[bc]"));
    EXPECT_EQ(re.search(text).start(), 2);
    EXPECT_EQ(re.searchNext().start(), 4);
    EXPECT_EQ(re.match(text, 0).start(), 2);
    // The matched text is taken from what was searched, so it shows the replacement character and
    // not the lone half.
    EXPECT_EQ(RegEx(QStringLiteral(".")).match(text, 1).subExpression(), QStringLiteral("\uFFFD"));

    RegExOptions all;
    all.replaceAllMatches = true;
    RegEx replaceAll(QStringLiteral("[bc]"), all);
    replaceAll.setReplacementPattern(QStringLiteral("x"));
    // Only the matches change; the rest of the text is copied as it was.
    EXPECT_EQ(replaceAll.replace(text).text, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("x x"));
}
