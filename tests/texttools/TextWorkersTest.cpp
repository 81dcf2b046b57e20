/*
 * Runs each text worker on literal strings and compares the whole result, so every line end
 * counts. Workers that need only the text go through one table of cases, reached by small lambdas
 * that fix the other arguments; prefixes, suffixes and line numbers have tables of their own
 * because they take an options struct. The remaining tests cover what a table of short strings
 * can't: errors, cancelling, agreement with Qt's case-insensitive comparison on odd characters,
 * and a text of a hundred thousand lines. No state is shared between tests, so they can run in any
 * order.
 */
#include "texttools/TextWorkers.h"

#include "markdown/HTMLParser.h"
#include "support/QtPrinters.h"
#include "texttools/TextToolError.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace TextWorkers;

namespace {

// One row of the table. The worker is a std::function so that plain lambdas such as sort and the
// closures returned by concat(",") fit the same column.
struct Case {
    const char* name;
    std::function<QString(const QString&)> worker;
    QString input;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// With it a failure shows the row's name instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The options are filled by position: start, increment, add, doSuffix, suffix. The fixed true asks
// for numbers to be added; unnumber passes false in the same place.
QString number(const QString& text, qint32 start, qint32 increment, bool doSuffix = true,
               const QString& suffix = QStringLiteral(" ")) {
    return numberLines(text, {start, increment, true, doSuffix, suffix});
}

// Start and increment are both 1 only to fill their places; removal is driven by the suffix.
QString unnumber(const QString& text, const QString& suffix, bool doSuffix = true) {
    return numberLines(text, {1, 1, false, doSuffix, suffix});
}

// Each side is switched on exactly when its text is not empty, so the tables can leave a side out
// by giving "". A switch that disagrees with its text can't be expressed here; such cases call
// prefixSuffixProcess directly.
QString affix(const QString& text, bool add, const QString& prefix, const QString& suffix) {
    return prefixSuffixProcess(text, {!prefix.isEmpty(), !suffix.isEmpty(), prefix, suffix, add});
}

// The workers also accept a cancel token, so their own signature does not match the one-argument
// worker of Case. These lambdas call them with the text alone.
const auto sort = [](const QString& t) {
    return sortLines(t);
};
const auto dedup = [](const QString& t) {
    return deleteDuplicatedLines(t);
};
const auto straighten = [](const QString& t) {
    return straightenQuotes(t);
};
const auto addEnds = [](const QString& t) {
    return insertEndOfLine(t);
};
const auto removeEnds = [](const QString& t) {
    return removeEndOfLine(t);
};
const auto tags = [](const QString& t) {
    return deleteTags(t);
};
// Only the pointer is captured, and it is read each time the worker runs. The argument must
// therefore outlive the table, which a string literal does.
const auto concat = [](const char* separator) {
    return [separator](const QString& t) {
        return concatLines(t, QString::fromUtf8(separator));
    };
};
// Captures by value because the returned lambda runs long after this call has ended; references to
// the parameters would dangle. As in concat, the two pointers must refer to string literals.
const auto replace = [](const char* search, const char* replacement, bool caseSensitive = false) {
    return [=](const QString& t) {
        return replaceAll(t, QString::fromUtf8(search), QString::fromUtf8(replacement), caseSensitive);
    };
};

class LineWorkers : public testing::TestWithParam<Case> {};

TEST_P(LineWorkers, GiveTheExpectedText) {
    const Case& c = GetParam();
    EXPECT_EQ(c.worker(c.input), c.expected);
}

// The last argument turns each row's name into the test's name, so names must be unique and use
// only letters, digits and underscores. In the rows, a final line end means one more, empty line:
// "b\na\n" is the three lines "b", "a" and "", which sort to "\na\nb". For the same reason dedup
// turns "b\na\nB\na\n\n" into "b\na\n": the first "b", the first "a" and one empty line.
INSTANTIATE_TEST_SUITE_P(
    Table, LineWorkers,
    testing::Values(Case{"SortAscendingIgnoringCase", sort, "pear\nApple\nbanana", "Apple\nbanana\npear"},
                    Case{"SortKeepsOrderOfLinesEqualButForCase", sort, "b\nA\na\nB", "A\na\nb\nB"},
                    Case{"SortMovesTheEmptyLastLineToTheFront", sort, "b\na\n", "\na\nb"},
                    Case{"SortOneLineUnchanged", sort, "only", "only"}, Case{"SortEmptyText", sort, "", ""},
                    Case{"SortEmptyLines", sort, "b\n\na\n", "\n\na\nb"},
                    Case{"DedupKeepsFirstOfEachCaseInsensitiveSet", dedup, "b\na\nB\na\n\n", "b\na\n"},
                    Case{"DedupKeepsOneEmptyLineInPlace", dedup, "a\n\nb\n\nc", "a\n\nb\nc"},
                    Case{"DedupOneLineUnchanged", dedup, "x", "x"}, Case{"DedupEmptyText", dedup, "", ""},
                    Case{"StraightenDoubleQuotesOnly", straighten,
                         QString::fromUtf8("\u201Chi\u201D \u02DDx\u02DD \u2018s\u2019 'a'"),
                         QString::fromUtf8("\"hi\" \"x\" \u2018s\u2019 'a'")},
                    Case{"InsertEndOfLineAfterEveryLine", addEnds, "a\nb", "a\n\nb\n"},
                    Case{"InsertEndOfLineOneLine", addEnds, "a", "a\n"},
                    Case{"InsertEndOfLineTrailingEmptyLineGetsItsOwn", addEnds, "a\n", "a\n\n\n"},
                    Case{"InsertEndOfLineEmptyTextIsOneEmptyLine", addEnds, "", "\n"},
                    Case{"RemoveEndOfLineDropsEmptyLinesAndTheFinalEnd", removeEnds, "a\n\nb\n", "a\nb"},
                    Case{"RemoveEndOfLineOnlyLineEnds", removeEnds, "\n\n\n", ""},
                    Case{"RemoveEndOfLineKeepsBlankLines", removeEnds, " \n\t\n\nx", " \n\t\nx"},
                    Case{"RemoveEndOfLineOneLine", removeEnds, "a", "a"},
                    Case{"ConcatTrailingEmptyLineAddsASeparator", concat(","), "a\nb\n", "a,b,"},
                    Case{"ConcatKeepsEmptyLines", concat(","), "a\n\nb", "a,,b"},
                    Case{"ConcatTrimsEachLine", concat(", "), "a \n\t b", "a, b"},
                    Case{"ConcatOneLineTrimmed", concat(","), "  x  ", "x"},
                    Case{"ConcatEmptySeparatorRunsTogether", concat(""), "a\nb", "ab"},
                    Case{"TagsAroundAWord", tags, "<p>word</p>", "word"},
                    Case{"TagsAdjacentAndNested", tags, "<b><i>x</i></b> y", "x y"},
                    Case{"TagsOverSeveralLines", tags, "<div\nclass=\"a\">text</div>", "text"},
                    Case{"TagsCommentsAndDeclarations", tags, "<!DOCTYPE html><!-- c -->x<?xml v?>", "x"},
                    Case{"TagsEmptyBracketsStay", tags, "a <> b", "a <> b"},
                    Case{"TagsLoneBracketStays", tags, "x <b", "x <b"},
                    // A "<" before a blank or a digit is text: the rest of the line used to vanish with it.
                    Case{"TagsLessThanIsText", tags, "if a < b then c</p>", "if a < b then c"},
                    Case{"TagsLessThanDigit", tags, "i <3 u <em>x</em>", "i <3 u x"},
                    Case{"TagsResultTrimmedInsideKept", tags, "  <p> a  b </p>\n", "a  b"},
                    Case{"TagsEntitiesLeftAsTheyAre", tags, "<p>a &amp; b</p>", "a &amp; b"},
                    Case{"ReplaceEveryMatch", replace("\\d+", "#"), "a1b22c", "a#b#c"},
                    Case{"ReplaceIgnoresCaseByDefault", replace("a", "x"), "Aa", "xx"},
                    Case{"ReplaceCaseSensitive", replace("a", "x", true), "Aa", "Ax"},
                    Case{"ReplaceSubExpressions", replace("(\\w+) (\\w+)", "$2, $1"), "john smith", "smith, john"},
                    Case{"ReplaceEscapedDollar", replace("cost", "\\$5"), "cost", "$5"},
                    Case{"ReplaceEveryLineStart", replace("^(.)", "-$1"), "x\ny", "-x\n-y"},
                    Case{"ReplaceEmptyMatchesNever", replace("^", "#"), "a\nb", "a\nb"},
                    Case{"ReplaceNoMatch", replace("z", "#"), "abc", "abc"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Feeds the worker HTML made by the Markdown parser instead of tags typed by hand, so a change in
// either the rendering or the stripping shows up here.
TEST(DeleteTags, LeavesTheTextOfARenderedSnippet) {
    EXPECT_EQ(deleteTags(HTMLParser(QStringLiteral("**Hi** there")).Parse(false)), QStringLiteral("Hi there"));
}

// Adding treats empty lines like the others: "a\n\nb\n" has four lines and gets four prefixes.
// Removing looks at each side by itself, so "[y" loses its bracket although no "]" follows, and
// "w" stays as it is.
TEST(PrefixSuffix, AddsAndRemovesOnEveryLine) {
    const struct {
        QString input;
        bool add;
        QString prefix, suffix, expected;
    } cases[] = {
        {"a\n\nb\n", true, "> ", "", "> a\n> \n> b\n> "},
        {"x\ny", true, "[", "]", "[x]\n[y]"},
        {"a\nb", true, "", ";", "a;\nb;"},
        // Case is ignored, and as many characters as the prefix has are removed.
        {"ABc\nab\nxab", false, "ab", "", "c\n\nxab"},
        {"[x]\n[y\nz]\nw", false, "[", "]", "x\ny\nz\nw"},
        {"a.TXT\nb.txt\nc.doc", false, "", ".txt", "a\nb\nc.doc"},
        {"a\nb", false, "", "", "a\nb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(affix(c.input, c.add, c.prefix, c.suffix), c.expected) << c.input.toStdString();
    // Switched-off parts are left alone even when their texts are given.
    EXPECT_EQ(prefixSuffixProcess("a", {false, false, "p", "s", true}), QStringLiteral("a"));
    // The text starts with "p", yet only the "s" goes, because the prefix switch is off.
    EXPECT_EQ(prefixSuffixProcess("pas", {false, true, "p", "s", false}), QStringLiteral("pa"));
}

// The suffix stands between number and line, and with doSuffix off nothing does. Numbers may run
// downwards through zero or stand still with an increment of 0.
TEST(NumberLines, AddsNumbers) {
    EXPECT_EQ(number("a\nb", 1, 1), QStringLiteral("1 a\n2 b"));
    EXPECT_EQ(number("a\nb", 1, 1, false), QStringLiteral("1a\n2b"));
    EXPECT_EQ(number("a\n", 1, 1), QStringLiteral("1 a\n2 "));
    EXPECT_EQ(number("a\nb\nc\nd", 10, -5, true, ". "), QStringLiteral("10. a\n5. b\n0. c\n-5. d"));
    EXPECT_EQ(number("a\nb", 0, 0), QStringLiteral("0 a\n0 b"));
    // The count wraps round at the ends of the 32-bit range instead of stopping: 2147483647 plus 1
    // continues at -2147483648.
    EXPECT_EQ(number("a\nb\nc", 2147483646, 1), QStringLiteral("2147483646 a\n2147483647 b\n-2147483648 c"));
    // The smallest value is written as a subtraction because 2147483648 itself does not fit a
    // 32-bit int. One step down from it wraps to 2147483647.
    EXPECT_EQ(number("a\nb", -2147483647 - 1, -1), QStringLiteral("-2147483648 a\n2147483647 b"));
    // Not aligned: the tenth number is one digit wider.
    EXPECT_TRUE(number("1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 1, 1).endsWith(QStringLiteral("\n9 9\n10 10")));
}

// A number goes only if its digits open the line and the suffix follows at once. So " 2 b" keeps
// its number because of the leading blank, "-4 c" because of the sign and "3b" because of the
// missing blank. Any digits will do, not just a running count: "2024 was" becomes "was". With an
// empty suffix the digits alone are enough, and a line "3" is left empty but still there.
TEST(NumberLines, RemovesLeadingNumbersFollowedByTheSuffix) {
    const struct {
        QString input, suffix, expected;
    } cases[] = {
        {"1 a\n 2 b\n3b\n-4 c\n2024 was\n12 x", " ", "a\n 2 b\n3b\n-4 c\nwas\nx"},
        {"1.a\n1xa", ".", "a\n1xa"},
        {"2)b", ")", "b"},
        {"12abc\n3\nx", "", "abc\n\nx"},
        // The suffix stands for itself: these characters used to act as pattern syntax.
        {"12+a\n34b", "+", "a\n34b"},
        {"12|a\n12a", "|", "a\n12a"},
        {"7?x\n7x", "?", "x\n7x"},
        {"12. a\n12x a", ". ", "a\n12x a"},
        {"3) x", ") ", "x"},
        {"7()y", "()", "y"},
        {"1\\E.x", "\\E.", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unnumber(c.input, c.suffix), c.expected) << c.input.toStdString() << " / " << c.suffix.toStdString();
    // The suffix counts even where the dialog's check box was off.
    EXPECT_EQ(unnumber("1 a\n2a", " ", false), QStringLiteral("a\n2a"));
}

TEST(ReplaceAll, FailsWithoutAPartialText) {
    // The group is not closed, so the pattern can't be compiled and the call fails before any
    // matching.
    EXPECT_THROW(replaceAll("abc", "(", "x", false), TextToolError);
    // Backtracks past the engine's limit: an error, not "no match" and not half the text replaced.
    const QString text = QStringLiteral("ab ") + QString(40, QLatin1Char('a')) + QStringLiteral("!");
    // A try block instead of EXPECT_THROW, because the caught error is inspected as well: it must
    // carry a reason. FAIL() leaves the test if the call returns normally.
    try {
        // The nested repeats can split the forty letters in a vast number of ways, and each fails
        // at the "!" because $ needs the end there.
        replaceAll(text, "(a+)+$", "x", false);
        FAIL() << "no error";
    } catch (const TextToolError& e) {
        EXPECT_FALSE(e.reason().isEmpty());
    }
}

// The token is cancelled before any worker starts, so each must notice it and throw instead of
// returning a text. The input gives them all something to do: several lines, a tag, a number and
// curly quotes.
TEST(Workers, StopWhenCancelled) {
    CancelToken cancel;
    cancel.cancel();
    const QString text = QStringLiteral("b\na\n<p>x</p>\n1 \u201Cq\u201D");
    const std::function<QString()> runs[] = {
        [&] { return replaceAll(text, "a", "b", false, cancel); },
        [&] { return deleteTags(text, cancel); },
        [&] { return sortLines(text, cancel); },
        [&] { return deleteDuplicatedLines(text, cancel); },
        [&] { return straightenQuotes(text, cancel); },
        [&] { return insertEndOfLine(text, cancel); },
        [&] { return removeEndOfLine(text, cancel); },
        [&] { return concatLines(text, ",", cancel); },
        [&] {
            return prefixSuffixProcess(text, {true, true, "a", "b", true}, cancel);
        },
        [&] {
            return numberLines(text, {1, 1, true, true, " "}, cancel);
        },
        [&] {
            // Removing numbers is run as well as adding them, since the flag selects a different
            // job within the same function.
            return numberLines(text, {1, 1, false, true, " "}, cancel);
        },
    };
    for (const auto& run : runs)
        EXPECT_THROW(run(), TextCommandCancelled);
}

// Lines built from characters whose case folding is not plain ASCII: the sharp s, final sigma, dotted
// and dotless i, the title-case digraphs, characters outside the BMP, the ASCII signs between the
// upper- and lower-case letters, NUL, and a lone surrogate.
QStringList awkwardLines(int count, quint32 seed) {
    // The last piece is built from a QChar because a NUL inside a literal would end the string. No
    // piece holds a line end, so joining the lines and splitting them again gives the same list.
    const QString pieces[] = {"a", "A", "b", "Z", "_",      "[", "`", "^", "ß", "SS",     "ss",
                              "Σ", "σ", "ς", "İ", "ı",      "I", "i", "Ǆ", "ǅ", "ǆ",      "𐐀",
                              "𐐨", "😀", "é", "É", "\u00a0", " ", "1", "ﬀ", "K", "\u212a", QString(1, QChar(0))};
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QStringList lines;
    for (int n = 0; n < count; ++n) {
        QString line;
        // Lengths run from 0 to 6, short enough for empty lines and lines equal but for case to
        // turn up among thousands.
        const int length = random.bounded(7);
        for (int k = 0; k < length; ++k)
            line += pieces[random.bounded(int(std::size(pieces)))];
        // About one line in forty ends in a low surrogate without its partner.
        if (random.bounded(40) == 0)
            line += QChar(0xdc00);
        lines << line;
    }
    return lines;
}

TEST(SortAndDedup, AgreeWithQtCaseInsensitiveComparison) {
    const QStringList lines = awkwardLines(3000, 7);
    QStringList sorted = lines;
    // The sort must be stable: lines equal but for case compare as equal, and the worker is
    // expected to leave them in their input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(sortLines(lines.join('\n')), sorted.join('\n'));

    // Builds the expected result the slow way, comparing each line with all those kept so far, so
    // that it relies on nothing but Qt's comparison.
    QStringList kept;
    for (const QString& line : lines) {
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const QString& k) { return k.compare(line, Qt::CaseInsensitive) == 0; }))
            kept << line;
    }
    EXPECT_EQ(deleteDuplicatedLines(lines.join('\n')), kept.join('\n'));
}

TEST(Workers, CompleteOnAHundredThousandLines) {
    QStringList lines;
    // 7919 shares no factor with 100000, so the first number takes each value from 0 to 99999
    // once, in scrambled order. The second takes only 500 values. The largest product is about 792
    // million, which still fits an int.
    for (int n = 0; n < 100000; ++n)
        lines << QStringLiteral("<b>Line</b> %1 of %2").arg((n * 7919) % 100000).arg(n % 500);
    const QString text = lines.join('\n');

    const QStringList sorted = sortLines(text).split('\n');
    ASSERT_EQ(sorted.size(), 100000);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_EQ(deleteDuplicatedLines(text).count('\n') + 1, 100000);
    // Cutting the tail leaves the first number, so all lines stay different. Cutting everything up
    // to "of " leaves the second, and 500 lines remain.
    EXPECT_EQ(deleteDuplicatedLines(replaceAll(text, " of \\d+$", "", false)).count('\n') + 1, 100000);
    EXPECT_EQ(deleteDuplicatedLines(replaceAll(text, "^.*of ", "", false)).count('\n') + 1, 500);
    const QString numbered = numberLines(text, {1, 1, true, true, ". "});
    EXPECT_TRUE(numbered.endsWith(QStringLiteral("\n100000. ") + lines.last()));
    // The round trip gives back the exact text because each line starts with "<": only the added
    // number can be taken for one.
    EXPECT_EQ(numberLines(numbered, {1, 1, false, true, ". "}), text);
    EXPECT_EQ(affix(affix(text, true, "> ", ";"), false, "> ", ";"), text);
    EXPECT_EQ(deleteTags(text).count(QLatin1Char('<')), 0);
    // Doubling the line ends and dropping the empty lines cancel out only because the text has no
    // empty line of its own.
    EXPECT_EQ(removeEndOfLine(insertEndOfLine(text)), text);
}

} // namespace
