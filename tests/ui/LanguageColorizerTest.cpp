/*
 * Checks that a JSON table of words decides whether a token is coloured and with which RGB value.
 * A colorizer is built from a JSON value; parse() then looks up the word, weighs the previous
 * token against the entry's condition, and hands the colour back through its last argument while
 * the return value says whether there is one. The first test walks through the rule variants, the
 * second feeds input without a usable table, and the last loads two definitions through the
 * resource folder.
 */
#include "ui/LanguageColorizer.h"

#include "support/QtPrinters.h"
#include "ui/ResourceFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Text that fails to parse, or whose top level is an array, yields an empty object here instead of
// an error, so a slip in a literal shows up as a table that colours nothing. The array case
// further down therefore builds its value directly.
QJsonValue definition(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Start value for the colour argument. It differs from the styles in the table, so a refused word
// that still wrote a colour would be noticed.
constexpr quint32 untouched = 0x123456;

TEST(LanguageColorizer, RulesDecideWhetherAndHowAWordIsColoured) {
    // The raw literal leaves escapes to JSON: "\\" in it is one backslash, the same single
    // character as the C++ string "\\" in the cases. "d" and "D" are separate entries because
    // words keep their case, while conditions and previous tokens are compared without it.
    const LanguageColorizer colorizer(definition(R"({"Dictionary": {
        "x":   {"style": "FF0000", "prevalidate": ""},
        "(":   {"style": "00FF00", "prevalidate": "avoid", "pre": "\\"},
        "d":   {"style": "0000FF", "prevalidate": "match", "pre": "q"},
        "D":   {"style": "0A0B0C", "prevalidate": "MATCH", "pre": ""},
        "A":   {"style": "ABCDEF", "prevalidate": "AvOiD", "pre": "z"},
        "odd": {"style": "FF0000", "prevalidate": "sometimes", "pre": ""},
        "bad": {"style": "GG0000", "prevalidate": ""},
        "short": {"style": "FFF", "prevalidate": ""},
        "{date}": {"style": "112233", "prevalidate": ""}
    }})"));
    const struct {
        const char* word;
        const char* previous;
        bool coloured;
        quint32 rgb;
    } cases[] = {
        {"x", "", true, 0xFF0000},         // no condition, empty previous token
        {"x", "anything", true, 0xFF0000}, // no condition
        {"X", "", false, untouched},       // word lookup is exact
        {"y", "", false, untouched},       // not in the table
        {"(", "\\", false, untouched},     // avoid: previous equals pre
        {"(", "a", true, 0x00FF00},        // avoid: another previous token
        {"(", "", true, 0x00FF00},         // avoid: no previous token
        {"d", "q", true, 0x0000FF},        // match
        {"d", "Q", true, 0x0000FF},        // match ignores letter case
        {"d", "r", false, untouched},      // match fails
        {"D", "", true, 0x0A0B0C},         // "MATCH" with empty pre and empty previous token
        {"A", "Z", false, untouched},      // "AvOiD" is avoid, compared ignoring case
        {"A", "y", true, 0xABCDEF},        {"odd", "", false, untouched}, // any other condition never colours
        {"bad", "", false, untouched},                                    // style that is no colour
        {"short", "", false, untouched},                                  // style of the wrong length
        {"{date}", "", true, 0x112233},                                   // brace tokens are whole words
    };
    for (const auto& c : cases) {
        quint32 rgb = untouched;
        EXPECT_EQ(colorizer.parse(QString::fromUtf8(c.word), QString::fromUtf8(c.previous), rgb), c.coloured)
            << c.word << " after " << c.previous;
        EXPECT_EQ(rgb, c.rgb) << c.word << " after " << c.previous;
    }
}

TEST(LanguageColorizer, DefinitionsWithoutAWordTableColourNothing) {
    // An object without a usable Dictionary counts as an empty table and reports no error; the
    // top-level array does report one.
    const struct {
        const char* name;
        QJsonValue definition;
        bool reportsError;
    } cases[] = {
        {"empty object (after a syntax error)", QJsonObject(), false},
        {"no Dictionary member", definition(R"({"Words": {"x": {"style": "FF0000"}}})"), false},
        {"Dictionary is not an object", definition(R"({"Dictionary": [1, 2]})"), false},
        {"an array instead of an object", QJsonDocument::fromJson("[1, 2]").array(), true},
    };
    for (const auto& c : cases) {
        const LanguageColorizer colorizer(c.definition);
        quint32 rgb = untouched;
        EXPECT_FALSE(colorizer.parse(QStringLiteral("x"), QString(), rgb)) << c.name;
        EXPECT_EQ(rgb, untouched) << c.name;
        EXPECT_EQ(!colorizer.constructionError().isEmpty(), c.reportsError) << c.name;
        if (c.reportsError) {
            EXPECT_TRUE(colorizer.constructionError().contains(QStringLiteral("\n\n"))) << c.name;
        }
    }
}

// The shipped definitions answer the questions their windows ask.
TEST(LanguageColorizer, ShippedDefinitionsColourPatternsAndPlaceholders) {
    // EXPECT is used because a fatal ASSERT returns without a value, which a lambda returning a
    // colorizer can't do. After a failed open or parse the load goes on with an empty object, so
    // the checks that expect a colour fail too.
    const auto load = [](const char* name) {
        QFile file(ResourceFolder::filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << name;
        return LanguageColorizer(document.object());
    };
    const LanguageColorizer regex = load("regex.colorizer");
    quint32 rgb = 0;
    EXPECT_TRUE(regex.parse(QStringLiteral("("), QStringLiteral("a"), rgb));
    EXPECT_FALSE(regex.parse(QStringLiteral("("), QStringLiteral("\\"), rgb)) << "an escaped bracket is a character";
    EXPECT_TRUE(regex.parse(QStringLiteral("d"), QStringLiteral("\\"), rgb)) << "\\d is a class";
    EXPECT_FALSE(regex.parse(QStringLiteral("d"), QStringLiteral("a"), rgb));

    const LanguageColorizer placeholders = load("verbatix.colorizer");
    for (const char* token : {"$", "{date}", "{time}", "{clear}"})
        EXPECT_TRUE(placeholders.parse(QString::fromLatin1(token), QString(), rgb)) << token;
    EXPECT_FALSE(placeholders.parse(QStringLiteral("{nothing}"), QString(), rgb));
}

} // namespace
