/*
 * Pins the exact bytes that CompactJsonWriter appends to a QByteArray. Most tests send one string
 * through the static appendString by way of the quoted helpers and compare the result, covering
 * the short escapes, the ranges written in hex and broken UTF-8. The last test drives writer
 * objects through nested begin, key, string and end calls and expects the commas and colons to
 * appear without being asked for.
 */
#include "store/CompactJsonWriter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The buffer starts empty, so the result is just what appendString added, the surrounding quotes
// included.
QByteArray quoted(QByteArrayView utf8) {
    QByteArray out;
    CompactJsonWriter::appendString(out, utf8);
    return out;
}

// The temporary from toUtf8 lives until the whole return expression is done, so the view into it
// stays valid during the call.
QByteArray quoted(const QString& text) {
    return quoted(QByteArrayView(text.toUtf8()));
}

QString fromCodePoint(char32_t c) {
    // Code points above U+FFFF do not fit one QChar: 0x1F600 becomes the pair D83D, DE00.
    if (QChar::requiresSurrogates(c))
        return QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
    return QString(QChar(char16_t(c)));
}

} // namespace

TEST(CompactJsonWriter, EscapesQuotesBackslashSolidusAndShortControls) {
    EXPECT_EQ(quoted(QStringLiteral("a/b")), QByteArray(R"("a\/b")"));
    EXPECT_EQ(quoted(QStringLiteral("say \"hi\" \\ now")), QByteArray(R"("say \"hi\" \\ now")"));
    EXPECT_EQ(quoted(QStringLiteral("\b\f\n\r\t")), QByteArray(R"("\b\f\n\r\t")"));
    EXPECT_EQ(quoted(QString()), QByteArray(R"("")"));
}

TEST(CompactJsonWriter, EscapesInvisibleCharactersInUpperCaseHexAtEveryRangeBoundary) {
    // Each range of characters written as \uXXXX, with its neighbours on both sides, which stay plain.
    const struct {
        // Both ends are inclusive; a range of a single character has the same value twice.
        char32_t first, last;
    } escaped[] = {{0x00, 0x07},     {0x0B, 0x0B},     {0x0E, 0x1F},     {0x7F, 0x7F},     {0xAD, 0xAD},
                   {0x600, 0x604},   {0x70F, 0x70F},   {0x17B4, 0x17B5}, {0x200C, 0x200F}, {0x2028, 0x202F},
                   {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFF}};
    for (const auto& range : escaped) {
        for (char32_t c : {range.first, range.last}) {
            // Pads to four digits, so 0x7 gives 0007 and 0xAD gives 00AD. Only the digits pass
            // through toUpper; the u before them has to stay lower case.
            const QByteArray expected =
                "\"\\u" + QByteArray::number(uint(c), 16).toUpper().rightJustified(4, '0') + '"';
            EXPECT_EQ(quoted(fromCodePoint(c)), expected) << std::hex << uint(c);
        }
    }
    // The last three lie beyond U+FFFF and are expected as plain four-byte UTF-8, not as two
    // escaped surrogates.
    const char32_t plain[] = {0x20,   0x7E,   0x80,   0xA0,   0xAC,    0xAE,    0xE9,    0x5FF,  0x605,
                              0x70E,  0x710,  0x17B3, 0x17B6, 0x200B,  0x2010,  0x2027,  0x2030, 0x205F,
                              0x2070, 0xFEFE, 0xFF00, 0xFFEF, 0x10000, 0x1F600, 0x10FFFF};
    for (char32_t c : plain) {
        const QString text = fromCodePoint(c);
        EXPECT_EQ(quoted(text), '"' + text.toUtf8() + '"') << std::hex << uint(c);
    }
    EXPECT_EQ(quoted(QStringLiteral("\x1b")), QByteArray(R"("\u001B")"));
    EXPECT_EQ(quoted(QStringLiteral("é")), QByteArray("\"\xC3\xA9\""));
}

TEST(CompactJsonWriter, EscapesWithinLongerTexts) {
    const QString text = QStringLiteral("Größe/size:\t1\u2028две\u00ADx 😀\"end\"");
    // The literals are split where a hex digit follows, since an escape such as \x9F would
    // otherwise take in the e after it.
    EXPECT_EQ(quoted(text), QByteArray("\"Gr\xC3\xB6\xC3\x9F"
                                       "e\\/size:\\t1\\u2028\xD0\xB4\xD0\xB2\xD0\xB5\\u00ADx "
                                       "\xF0\x9F\x98\x80\\\"end\\\"\""));
}

TEST(CompactJsonWriter, ReadsBrokenUtf8AsReplacementCharacters) {
    // U+FFFD falls in a range that is always escaped.
    EXPECT_EQ(quoted(QByteArrayView("a\xFF"
                                    "b")),
              QByteArray(R"("a\uFFFDb")"));
    // A lead byte cut off by the end of the input counts as one broken sequence.
    EXPECT_EQ(quoted(QByteArrayView("\xC3")), QByteArray(R"("\uFFFD")"));
}

TEST(CompactJsonWriter, WritesNestedValuesWithoutWhiteSpace) {
    QByteArray out;
    CompactJsonWriter json(out);
    json.beginObject();
    json.key("empty");
    json.beginArray();
    json.endArray();
    // A comma is due here although the value before it was an empty array; the same goes for the
    // string after the empty object below.
    json.key("list");
    json.beginArray();
    json.string(QStringLiteral("x"));
    json.beginObject();
    json.endObject();
    json.string(QStringLiteral("y/z"));
    json.endArray();
    json.key("object");
    json.beginObject();
    json.key("a");
    json.string(QStringLiteral("1"));
    json.key("b");
    json.string(QStringLiteral("2"));
    json.endObject();
    json.endObject();
    EXPECT_EQ(out, QByteArray(R"({"empty":[],"list":["x",{},"y\/z"],"object":{"a":"1","b":"2"}})"));

    QByteArray empty;
    CompactJsonWriter emptyJson(empty);
    emptyJson.beginObject();
    emptyJson.endObject();
    EXPECT_EQ(empty, QByteArray("{}"));
}
