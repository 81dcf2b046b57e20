/*
 * Checks Base64Lines in both directions: bytes or text go in, the encoded form is compared with
 * known vectors or line lengths, and decoding has to give the input back. The tests hold the
 * encoder to lines of at most 76 characters parted by a single line feed, with none after the last
 * line, while the decoder must also take CR, CRLF and a trailing break. The text functions are
 * tied to the byte functions through UTF-8.
 */
#include "store/Base64Lines.h"

#include "support/QtPrinters.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

TEST(Base64Lines, EncodesTheStandardAlphabetWithPadding) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Lines::encode(QByteArray(plain)), QString::fromLatin1(encoded)) << plain;
        EXPECT_EQ(Base64Lines::decode(QString::fromLatin1(encoded)), QByteArray(plain)) << encoded;
    }
}

TEST(Base64Lines, BreaksIntoLinesOf76Characters) {
    // 57 bytes fill one line exactly; one byte more starts a second line.
    const struct {
        // Base64 makes 4 characters of each started group of 3 bytes: 58 bytes are 20 groups, so
        // 80 characters on lines of 76 and 4; 100 bytes are 34 groups, so 136 characters on lines
        // of 76 and 60.
        qsizetype bytes;
        QList<qsizetype> lineLengths;
    } cases[] = {{0, {}},         {1, {4}},        {57, {76}},         {58, {76, 4}},
                 {100, {76, 60}}, {114, {76, 76}}, {115, {76, 76, 4}}, {570, QList<qsizetype>(10, 76)}};
    for (const auto& c : cases) {
        QByteArray bytes(c.bytes, '\0');
        // Steps of 7 share no factor with 256, so the longest case runs through all byte values,
        // not just ASCII.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + 3);
        const QString encoded = Base64Lines::encode(bytes);
        QList<qsizetype> lengths;
        // Splitting an empty string gives one empty part, which would count as a line of length 0
        // instead of no line.
        if (!encoded.isEmpty()) {
            for (const QString& line : encoded.split(QLatin1Char('\n')))
                lengths.append(line.size());
        }
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes << " bytes";
        EXPECT_FALSE(encoded.contains(QLatin1Char('\r')));
        EXPECT_EQ(Base64Lines::decode(encoded), bytes) << c.bytes << " bytes";
    }
}

TEST(Base64Lines, DecodingSkipsLineBreaksOfEitherKind) {
    const QString text =
        QStringLiteral("A line of one hundred characters, more or less, with ü, ß and – dashes, to wrap once. ✓");
    const QString lf = Base64Lines::encodeText(text);
    // Without a break in the sample the variants below would all be the same text and show nothing
    // about decoding.
    ASSERT_TRUE(lf.contains(QLatin1Char('\n')));
    QString crlf = lf;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString cr = lf;
    cr.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QString trailing = crlf + QStringLiteral("\r\n");
    for (const QString& stored : {lf, crlf, cr, trailing})
        EXPECT_EQ(Base64Lines::decodeText(stored), text);
}

TEST(Base64Lines, TextRoundTripsThroughUtf8) {
    const QString texts[] = {QString(), QStringLiteral("it's \"quoted\""), QStringLiteral("a\r\nb\nc\rd\t"),
                             QStringLiteral("Grüße, 日本語, 😀"), QString(QChar(0)) + QStringLiteral("after nul")};
    for (const QString& text : texts) {
        EXPECT_EQ(Base64Lines::encodeText(text), Base64Lines::encode(text.toUtf8()));
        EXPECT_EQ(Base64Lines::decodeText(Base64Lines::encodeText(text)), text);
    }
}
