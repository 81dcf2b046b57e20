/*
 * Checks how preference values turn into text and back, with tables of inputs and results. Reading
 * a colour is lenient about letter case, outer blanks and two extra digits, and falls back to
 * black; writing has one form, &c and six upper-case digits. So a colour survives the round trip,
 * while a text may come back spelled differently.
 */
#include "prefs/PreferenceTexts.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>

namespace PreferenceTexts {
// Stands in Rgb's own namespace because GoogleTest finds PrintTo through the argument's type;
// elsewhere a failure would print raw bytes.
void PrintTo(const Rgb& color, std::ostream* out) {
    *out << "rgb(" << color.red << ", " << color.green << ", " << color.blue << ")";
}
} // namespace PreferenceTexts

using PreferenceTexts::Rgb;

TEST(PreferenceTexts, ColourTextsReadAndWriteBothWays) {
    const struct {
        const char* text;
        Rgb color;
    } readings[] = {
        {"&c000000", {0, 0, 0}},
        {"&cFF0000", {255, 0, 0}},
        {"&c010203", {1, 2, 3}},
        {"&cabcdef", {171, 205, 239}},
        {"&CAbCdEf", {171, 205, 239}},
        {" &c102030 ", {16, 32, 48}},
        {"&c10203040", {16, 32, 48}}, // transparency digits are ignored
        // Anything else is black: the library's first value, nothing, and texts that are no colour.
        {"000000", {}},
        {"", {}},
        {"#ff0000", {}},
        {"&cff00", {}},
        {"&cff00zz", {}},
        {"&cff0000ff00", {}},
    };
    for (const auto& r : readings) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(PreferenceTexts::colorFromText(QString::fromLatin1(r.text)), r.color);
    }

    const struct {
        Rgb color;
        const char* text;
    } writings[] = {
        {{0, 0, 0}, "&c000000"},
        {{1, 2, 3}, "&c010203"},
        {{255, 0, 0}, "&cFF0000"},
        {{171, 205, 239}, "&cABCDEF"},
    };
    for (const auto& w : writings) {
        SCOPED_TRACE(w.text);
        EXPECT_EQ(PreferenceTexts::colorText(w.color), QString::fromLatin1(w.text));
        EXPECT_EQ(PreferenceTexts::colorFromText(PreferenceTexts::colorText(w.color)), w.color);
    }
}

// "DejaVu" keeps its inner capital and "9pt" stays as it is, for only the first character of a
// word is touched; runs of blanks and tabs are kept.
TEST(PreferenceTexts, TitleCaseRaisesTheFirstLetterOfEveryWordOnly) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"system", "System"},           {"dejavu sans mono", "Dejavu Sans Mono"},
        {"DejaVu Sans", "DejaVu Sans"}, {"  two  blanks\tand tab", "  Two  Blanks\tAnd Tab"},
        {"ärial 9pt", "Ärial 9pt"},     {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferenceTexts::titleCase(c.text), c.expected);
}
