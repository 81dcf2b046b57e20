/*
 * Checks functions that take a text, some with a caret or selection, and return either the new
 * text or an EditorChange. Such a change describes a replacement, produces the new text through
 * appliedTo and carries the selection to set afterwards, so the tests compare text and caret
 * together. Positions count UTF-16 units, which is why a character outside the basic plane takes
 * two. The last tests cover reading and converting numbers and the limits for text size and
 * plain-text paste.
 */
#include "texttools/EditorCommands.h"

#include "support/QtPrinters.h"
#include "texttools/TextNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace EditorCommands;

namespace {

// A blank, a line end or a hyphen starts a new word; an apostrophe or an underscore does not.
// Letters after the first keep their case, so "NASA" survives, and a word that begins with a digit
// stays as it is: "3rd" does not become "3Rd".
TEST(CaseCommands, TitleCaseCapitalizesTheFirstLetterOfEveryWord) {
    const struct {
        QString input, expected;
    } cases[] = {
        {"hello world", "Hello World"},
        {"don't stop", "Don't Stop"},
        {"NASA iPhone", "NASA IPhone"},
        {"3rd place", "3rd Place"},
        {"über élan", "Über Élan"},
        {"a-b c_d", "A-B C_d"},
        {"  x\ny. z", "  X\nY. Z"},
        // Title case, not upper case, for the digraphs that have both.
        {"ǆemal", "ǅemal"},
        {"𐐨x", "𐐀x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titleCase(c.input), c.expected) << c.input.toStdString();
}

// A line that begins with a blank or a digit is left alone, since the search does not go on to its
// first letter. Empty lines and the final line end are kept.
TEST(CaseCommands, CapitalizeLinesTouchesOnlyTheFirstCharacterOfEachLine) {
    EXPECT_EQ(capitalizeLines("one. two\nthree"), QStringLiteral("One. two\nThree"));
    EXPECT_EQ(capitalizeLines(" x\n1y\n\néa\n"), QStringLiteral(" x\n1y\n\nÉa\n"));
    EXPECT_EQ(capitalizeLines("𐐨𐐨"), QStringLiteral("𐐀𐐨"));
}

// A selection length of 0 means the whole text, and the caret stays where it was. Otherwise the
// selection alone changes and the caret goes to the end of the new part: 6 + 5 = 11 for "World",
// but 1 + 2 = 3 for "ß", which becomes "SS".
TEST(CaseCommands, ChangeCaseActsOnTheSelectionOrTheWholeText) {
    const struct {
        QString text;
        qsizetype selStart, selLength;
        LetterCase letterCase;
        QString expected;
        qsizetype caret;
    } cases[] = {
        {"Hello World", 3, 0, LetterCase::Lower, "hello world", 3},
        {"Hello World", 6, 5, LetterCase::Upper, "Hello WORLD", 11},
        {"Hello World", 0, 5, LetterCase::Lower, "hello World", 5},
        {"straße", 0, 0, LetterCase::Upper, "STRASSE", 0},
        // Longer after the change: the caret follows the new text.
        {"aßb", 1, 1, LetterCase::Upper, "aSSb", 3},
        {"", 0, 0, LetterCase::Upper, "", 0},
    };
    for (const auto& c : cases) {
        const EditorChange change = changeCase(c.text, c.selStart, c.selLength, c.letterCase);
        EXPECT_EQ(change.appliedTo(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(change.selectionStart, c.caret) << c.text.toStdString();
        EXPECT_EQ(change.selectionLength, 0);
    }
}

// Letters that change length, letters outside the basic plane and a final sigma, at every place of a long text.
TEST(CaseCommands, ChangeCaseOfALongTextGivesWhatEachLetterGivesAlone) {
    const QString mixed = QStringLiteral("Straße İstanbul ﬃ ŉ ΟΔΟΣ 𐐨𐐀 ǰ x");
    QString text;
    // The run of 0 to 6 letters before each copy shifts the special letters, so they do not keep
    // falling at the same regular distances.
    for (int shift = 0; text.size() < 5000; ++shift)
        text += QString(shift % 7, QLatin1Char('a')) + mixed;
    for (const LetterCase letterCase : {LetterCase::Upper, LetterCase::Lower}) {
        // Qt's own conversion of the whole text serves as the reference.
        const QString expected = letterCase == LetterCase::Upper ? text.toUpper() : text.toLower();
        EXPECT_EQ(changeCase(text, 0, 0, letterCase).appliedTo(text), expected);
        // The selection covers positions 100 to 3099. It must come out as if converted by itself,
        // with the text on both sides untouched.
        const EditorChange part = changeCase(text, 100, 3000, letterCase);
        EXPECT_EQ(part.appliedTo(text), text.left(100) +
                                            (letterCase == LetterCase::Upper ? text.mid(100, 3000).toUpper()
                                                                             : text.mid(100, 3000).toLower()) +
                                            text.mid(3100));
    }
}

// Every other letter here becomes two in each case: moving the rest of the text along for each of them, as Qt does
// when it changes a whole text at once, would take hours (the test's time limit stops it).
TEST(CaseCommands, ChangeCaseOfMillionsOfLettersThatGrowEnds) {
    // Six million characters become nine million in either direction: upper case doubles the sharp
    // s and keeps the dotted I, lower case does the reverse.
    const QString text = QStringLiteral("\u00df\u0130").repeated(3'000'000);
    EXPECT_EQ(changeCase(text, 0, 0, LetterCase::Upper).appliedTo(text),
              QStringLiteral("SS\u0130").repeated(3'000'000));
    EXPECT_EQ(changeCase(text, 0, 0, LetterCase::Lower).appliedTo(text),
              QStringLiteral("\u00dfi\u0307").repeated(3'000'000));
}

// Both ends of each line are trimmed, but lines are never dropped: a line of blanks becomes an
// empty one and its line end stays.
TEST(TrimCommands, TrimLinesAndSelection) {
    EXPECT_EQ(trimLines("  a  \n\n b"), QStringLiteral("a\n\nb"));
    EXPECT_EQ(trimLines("\t \n"), QStringLiteral("\n"));
    const EditorChange change = trimSelection("[  x  ]", 1, 5);
    EXPECT_EQ(change.appliedTo("[  x  ]"), QStringLiteral("[x]"));
    // The trimmed part is one character long and begins at 1, so the caret lands at 2, right
    // behind it.
    EXPECT_EQ(change.selectionStart, 2);
}

// A tab counts only as a line's very first character; leading blanks are not taken off, nor is a
// tab that follows them.
TEST(ShiftCommands, ShiftLeftTakesOneTabOffEachLine) {
    EXPECT_EQ(shiftLeft("\ta\nb\n\t\tc"), QStringLiteral("a\nb\n\tc"));
    EXPECT_EQ(shiftLeft("  a\n \tb"), QStringLiteral("  a\n \tb"));
}

// An empty line between others does get a tab, but the end of text after a final line end is not a
// line of its own: "a\n" gains one tab, not two. An empty text stays empty.
TEST(ShiftCommands, ShiftRightKeepsEmptyLinesAndTheFinalLineEnd) {
    const struct {
        QString input, expected;
    } cases[] = {
        {"a\nb", "\ta\n\tb"}, {"a\n", "\ta\n"}, {"a\n\nb", "\ta\n\t\n\tb"}, {"\n", "\t\n"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftRight(c.input), c.expected) << c.input.toStdString();
        // Shifting left must undo shifting right exactly, which would fail if the tabs on empty
        // lines were left behind.
        EXPECT_EQ(shiftLeft(shiftRight(c.input)), c.input) << c.input.toStdString();
    }
    EXPECT_EQ(shiftLeft(shiftRight("\tx\n\n  y\n\n")), QStringLiteral("\tx\n\n  y\n\n"));
}

// The new caret is the old one less the length of the left character plus that of the right one.
// For "a😀b" at 1 that is 1 - 1 + 2 = 2, and for the thumb with its skin tone at 4 it is 4 - 4 + 1
// = 1.
TEST(ExchangeCharacters, SwapsTheCharactersAroundTheCaret) {
    const struct {
        QString text;
        qsizetype caret;
        QString expected;
        qsizetype newCaret;
    } cases[] = {
        {"abcd", 2, "acbd", 2},
        {"abcd", 1, "bacd", 1},
        {"abcd", 3, "abdc", 3},
        // A character outside the BMP moves whole; the caret stays between the two.
        {"a😀b", 1, "😀ab", 2},
        {"a😀b", 3, "ab😀", 2},
        // What the user sees as one character moves whole: a letter with its mark, an emoji with its skin
        // tone, a flag.
        {QStringLiteral("ae\u0301b"), 3, QStringLiteral("abe\u0301"), 2},
        {QStringLiteral("xe\u0301"), 1, QStringLiteral("e\u0301x"), 2},
        {QStringLiteral("\U0001F44D\U0001F3FDx"), 4, QStringLiteral("x\U0001F44D\U0001F3FD"), 1},
        {QStringLiteral("\U0001F1E9\U0001F1EAy"), 4, QStringLiteral("y\U0001F1E9\U0001F1EA"), 1},
        {QStringLiteral("a\U0001F469\u200D\U0001F4BB"), 1, QStringLiteral("\U0001F469\u200D\U0001F4BBa"), 5},
    };
    for (const auto& c : cases) {
        // The result is optional: it is empty when there are not two whole characters to swap.
        const auto change = exchangeCharacters(c.text, c.caret);
        ASSERT_TRUE(change) << c.text.toStdString();
        EXPECT_EQ(change->appliedTo(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(change->selectionStart, c.newCaret) << c.text.toStdString();
        EXPECT_EQ(change->selectionLength, 0);
    }
    // At the start, at the end, inside what shows as one character and on an empty text: nothing.
    EXPECT_FALSE(exchangeCharacters("abcd", 0));
    EXPECT_FALSE(exchangeCharacters("abcd", 4));
    EXPECT_FALSE(exchangeCharacters("a😀b", 2));
    // Position 2 lies between the letter and its combining mark; in the next line it lies between
    // the two halves of the flag.
    EXPECT_FALSE(exchangeCharacters(QStringLiteral("ae\u0301b"), 2));
    EXPECT_FALSE(exchangeCharacters(QStringLiteral("\U0001F1E9\U0001F1EAy"), 2));
    EXPECT_FALSE(exchangeCharacters("", 0));
}

// A positive number selected in the last line grows by ten in the copy: 5 becomes 15, and 1.5e1,
// read as 15, becomes 25. The sum stops at the largest 32-bit integer, so 2147483640 gives
// 2147483647. The whole selection is replaced, which is why "10abc" turns into "20". The new
// number is then selected: for "a\nx = 10" it starts at 8 + 1 + 4 = 13.
TEST(RepeatLastLine, AppendsACopyOfTheLastLine) {
    const struct {
        QString text;
        qsizetype selStart, selLength;
        QString expected;
        qsizetype newStart, newLength;
    } cases[] = {
        {"a\nb", 1, 0, "a\nb\nb", 1, 0},
        {"a\n", 0, 0, "a\n\n", 0, 0},
        {"", 0, 0, "\n", 0, 0},
        {"a\nx = 10", 6, 2, "a\nx = 10\nx = 20", 13, 2},
        {"id 10abc", 3, 5, "id 10abc\nid 20", 12, 2},
        // The selected occurrence changes, not the first one in the line.
        {"10 x 10", 5, 2, "10 x 10\n10 x 20", 13, 2},
        // A selection from the line's first character lies in the line.
        {"5 apples", 0, 1, "5 apples\n15 apples", 9, 2},
        {"n 2147483640", 2, 10, "n 2147483640\nn 2147483647", 15, 10},
        {"v 1.5e1", 2, 5, "v 1.5e1\nv 25", 10, 2},
        // Not a positive number, or not in the last line: a plain copy; the selection stays.
        {"x 0", 2, 1, "x 0\nx 0", 2, 1},
        {"x -5", 2, 2, "x -5\nx -5", 2, 2},
        {"x abc", 2, 3, "x abc\nx abc", 2, 3},
        {"x 5\ny", 2, 1, "x 5\ny\ny", 2, 1},
        {"a\\E[$.]^", 0, 0, "a\\E[$.]^\na\\E[$.]^", 0, 0},
    };
    for (const auto& c : cases) {
        const EditorChange change = repeatLastLine(c.text, c.selStart, c.selLength, false);
        // The change is a pure insertion at the end, so the existing text is not rewritten.
        EXPECT_EQ(change.start, c.text.size());
        EXPECT_EQ(change.removed, 0);
        EXPECT_EQ(change.appliedTo(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(change.selectionStart, c.newStart) << c.text.toStdString();
        EXPECT_EQ(change.selectionLength, c.newLength) << c.text.toStdString();
    }
}

// The prompt receives the selected text, and its answer takes that text's place in the copy and is
// selected there: 11 + 1 + 6 = 18.
TEST(RepeatLastLine, WithSubstitutionAsksForTheNewPart) {
    QString asked;
    const auto prompt = [&asked](const QString& selected) {
        asked = selected;
        return QStringLiteral("there");
    };
    EditorChange change = repeatLastLine("Hello world", 6, 5, true, prompt);
    EXPECT_EQ(asked, QStringLiteral("world"));
    EXPECT_EQ(change.appliedTo("Hello world"), QStringLiteral("Hello world\nHello there"));
    EXPECT_EQ(change.selectionStart, 18);
    EXPECT_EQ(change.selectionLength, 5);

    // A number is not increased but asked for; an empty answer leaves the caret where it stood.
    change = repeatLastLine("x = 10", 4, 2, true, [](const QString&) { return QString(); });
    EXPECT_EQ(change.appliedTo("x = 10"), QStringLiteral("x = 10\nx = "));
    // The empty answer still removes the number from the copy, and the caret stands at its former
    // place: 6 + 1 + 4 = 11.
    EXPECT_EQ(change.selectionStart, 11);
    EXPECT_EQ(change.selectionLength, 0);

    // Nothing selected, or the selection in an earlier line: no question, a plain copy.
    bool wasAsked = false;
    // Returning the text unchanged would hide a needless question from the comparison of texts, so
    // the flag records the call itself.
    const auto noted = [&wasAsked](const QString& s) {
        wasAsked = true;
        return s;
    };
    EXPECT_EQ(repeatLastLine("a\nb", 3, 0, true, noted).appliedTo("a\nb"), QStringLiteral("a\nb\nb"));
    EXPECT_EQ(repeatLastLine("a\nb", 0, 1, true, noted).appliedTo("a\nb"), QStringLiteral("a\nb\nb"));
    EXPECT_FALSE(wasAsked);
}

// Reads the longest number at the start, after leading blanks, and ignores what follows; without
// one the result is 0. An exponent without digits is not part of the number, so "1e" gives 1. A
// comma and a hexadecimal prefix end the number too: "1,5" gives 1 and "0x10" gives 0.
TEST(TextNumbers, ReadTheNumberAtTheStart) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"10abc", 10},   {"", 0},       {"abc", 0},  {"-5", -5}, {" 12", 12},  {"+3", 3},
        {"1.5e2x", 150}, {".5", 0.5},   {"5.", 5},   {"1e", 1},  {"2e+1", 20}, {"-", 0},
        {"- 1", 0},      {"1e-999", 0}, {"0x10", 0}, {"1,5", 1}, {"007", 7},   {"1.2.3", 1.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TextNumbers::readNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    // A value too large for a double becomes infinity, whereas one too small, as in the table
    // above, becomes 0.
    EXPECT_EQ(TextNumbers::readNumber(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TextNumbers::readNumber(QString(400, QLatin1Char('9'))), std::numeric_limits<double>::infinity());
}

// The fraction is cut off towards zero, so -12.9 gives -12. Casting a double outside the range of
// an integer is undefined in C++, so values beyond it must be brought to the limits first, among
// them the infinity that readNumber can return. Not-a-number gives 0.
TEST(TextNumbers, IntegerConversionSaturates) {
    using TextNumbers::toInt32Saturating;
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    constexpr qint32 min = std::numeric_limits<qint32>::min();
    EXPECT_EQ(toInt32Saturating(12.9), 12);
    EXPECT_EQ(toInt32Saturating(-12.9), -12);
    EXPECT_EQ(toInt32Saturating(2147483647.5), max);
    EXPECT_EQ(toInt32Saturating(1e10), max);
    EXPECT_EQ(toInt32Saturating(-1e10), min);
    EXPECT_EQ(toInt32Saturating(std::numeric_limits<double>::infinity()), max);
    EXPECT_EQ(toInt32Saturating(-std::numeric_limits<double>::infinity()), min);
    EXPECT_EQ(toInt32Saturating(std::nan("")), 0);
}

// Sizes are held between 1 and 288, and a step is brought back into that range: 1.5 - 1 would be
// 0.5 and gives 1.
TEST(EditStyleCommands, TextSizeStaysInRange) {
    EXPECT_EQ(steppedTextSize(12, 1), 13);
    EXPECT_EQ(steppedTextSize(steppedTextSize(12, 1), 1), 14);
    EXPECT_EQ(steppedTextSize(1, -1), 1);
    EXPECT_EQ(steppedTextSize(1.5, -1), 1);
    EXPECT_EQ(steppedTextSize(288, 1), 288);
    EXPECT_EQ(clampedTextSize(0), 1);
    EXPECT_EQ(clampedTextSize(-4), 1);
    EXPECT_EQ(clampedTextSize(1000), 288);
    // Comparisons with not-a-number are false, so a clamp built on them alone could let it
    // through; the lower limit is expected here.
    EXPECT_EQ(clampedTextSize(std::nan("")), 1);
}

// The limit of 48 characters is inclusive.
TEST(EditStyleCommands, PasteAsPlainTextTakesShortTextsOnly) {
    EXPECT_TRUE(fitsPasteAsPlainText(QString(48, QLatin1Char('x'))));
    EXPECT_FALSE(fitsPasteAsPlainText(QString(49, QLatin1Char('x'))));
}

} // namespace
