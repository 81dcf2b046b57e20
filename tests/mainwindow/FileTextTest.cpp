/*
 * Checks how the raw bytes of a file become text, and what the user is told when they could only
 * be read as Latin-1. Two tests run tables of byte arrays through FileText::decode and compare
 * both the text and the readAsLatin1 flag: one covers the choice of encoding, the other marks
 * whose following bytes do not fit them. The last test builds lists of paths and takes the message
 * from latin1Message apart line by line. The tests share no state, so their order does not matter.
 */
#include "mainwindow/FileText.h"

#include "support/QtPrinters.h"

#include <QByteArray>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The size is given because QByteArray(data) alone would stop at the first zero byte, and UTF-16
// and UTF-32 samples are full of them. It counts the mark but not the literal's closing zero: ff
// fe 'h' 00 'i' 00 is 6.
QByteArray bytes(const char* data, qsizetype size) {
    return QByteArray(data, size);
}

TEST(FileText, AByteOrderMarkDecidesValidUtf8IsKeptAndAnythingElseIsLatin1) {
    // The UTF-32 LE mark ff fe 00 00 begins with the UTF-16 LE mark ff fe, so the longer one must
    // win; otherwise the "h" row would give a NUL, h and another NUL. Only a leading mark is
    // dropped: a second ef bb bf stays as U+FEFF. Literals are split before a letter such as "a",
    // which would otherwise be read as part of the hex escape.
    const struct {
        const char* name;
        QByteArray file;
        QString text;
        bool latin1;
    } cases[] = {
        {"utf-8", QByteArray("caf\xc3\xa9 \xf0\x9f\x91\x8d"), QStringLiteral("caf\u00e9 \U0001F44D"), false},
        {"utf-8 with a mark",
         QByteArray("\xef\xbb\xbf"
                    "a\xef\xbb\xbf"
                    "b"),
         QStringLiteral("a\ufeffb"), false},
        {"utf-16 le", bytes("\xff\xfeh\0i\0", 6), QStringLiteral("hi"), false},
        {"utf-16 le, a surrogate pair", bytes("\xff\xfe\x3d\xd8\x4d\xdc", 6), QStringLiteral("\U0001F44D"), false},
        {"utf-16 be", bytes("\xfe\xff\0h\0\xe9", 6), QStringLiteral("h\u00e9"), false},
        {"utf-32 le", bytes("\xff\xfe\0\0h\0\0\0", 8), QStringLiteral("h"), false},
        {"utf-32 le, the last code point", bytes("\xff\xfe\0\0\xff\xff\x10\0", 8), QStringLiteral("\U0010FFFF"), false},
        {"utf-32 be", bytes("\0\0\xfe\xff\0\x01\xf4\x4d", 8), QStringLiteral("\U0001F44D"), false},
        {"latin-1", QByteArray("caf\xe9"), QStringLiteral("caf\u00e9"), true},
        {"every byte",
         [] {
             // Bytes from 80 up, in plain numeric order, are not valid UTF-8, so the whole array
             // falls back to Latin-1.
             QByteArray all;
             for (int b = 0; b < 256; ++b)
                 all.append(char(b));
             return all;
         }(),
         [] {
             QString all;
             for (int b = 0; b < 256; ++b)
                 all.append(QChar(b));
             return all;
         }(),
         true},
        {"line ends and characters the editor would change",
         QStringLiteral("a\r\nb\nc\rd\u2029e\ufdd0f\ufdd1\u2028\0g").toUtf8(),
         QStringLiteral("a\r\nb\nc\rd\u2029e\ufdd0f\ufdd1\u2028\0g"), false},
        {"a surrogate written as utf-8", QByteArray("x\xed\xa0\x80"), QStringLiteral("x\u00ed\u00a0\u0080"), true},
        {"empty", QByteArray(), QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileText::Decoded decoded = FileText::decode(c.file);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.readAsLatin1, c.latin1);
    }
}

TEST(FileText, BytesTheirMarkCannotHoldMakeTheWholeFileLatin1) {
    // Each row starts with a real mark but breaks its encoding later. For example, 00 00 11 00 in
    // UTF-32 LE is 0x110000, one past the last code point, and 11 bytes are a mark, one character
    // and 3 left over.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"utf-8 mark, a Latin-1 letter", bytes("\xef\xbb\xbf"
                                               "caf\xe9",
                                               7)},
        {"utf-16 le mark, an odd byte", bytes("\xff\xfeh\0i\0j", 7)},
        {"utf-16 be mark, an odd byte", bytes("\xfe\xff\0h\0", 5)},
        {"utf-16 le mark, a lone high surrogate", bytes("\xff\xfe\x3d\xd8\x41\0", 6)},
        {"utf-16 le mark, a high surrogate at the end", bytes("\xff\xfe\x41\0\x3d\xd8", 6)},
        {"utf-16 be mark, a lone low surrogate", bytes("\xfe\xff\xdc\x4d\0\x41", 6)},
        {"utf-32 le mark, above U+10FFFF", bytes("\xff\xfe\0\0h\0\0\0\0\0\x11\0", 12)},
        {"utf-32 be mark, above U+10FFFF", bytes("\0\0\xfe\xff\xff\xff\xff\xff", 8)},
        {"utf-32 le mark, a surrogate", bytes("\xff\xfe\0\0\0\xd8\0\0", 8)},
        {"utf-32 le mark, bytes left over", bytes("\xff\xfe\0\0h\0\0\0i\0\0", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileText::Decoded decoded = FileText::decode(c.file);
        EXPECT_EQ(decoded.text, QString::fromLatin1(c.file)) << "every byte, the mark's too, is one character";
        EXPECT_TRUE(decoded.readAsLatin1);
    }
}

TEST(FileText, TheLatin1MessageNamesTheFirstTwentyFilesAndCountsTheRest) {
    const QString one =
        QStringLiteral("A file was read as Latin-1\n\nIt is not UTF-8 text, so each of its bytes became "
                       "one character:\n\n");
    const QString many = QStringLiteral("%1 files were read as Latin-1\n\nThey are not UTF-8 text, so each of their "
                                        "bytes became one character:\n\n");
    // 20 and 21 sit on either side of the limit: 20 paths are all named, while 21 end in a line
    // counting 1 more, and 1000 leave 980.
    const struct {
        int files;
        QString start;
        const char* last; // the message's last line
    } cases[] = {
        {1, one, "\"/in/1\""},
        {20, many.arg(20), "\"/in/20\""},
        {21, many.arg(21), "\u2026 and 1 more."},
        {1000, many.arg(1000), "\u2026 and 980 more."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        QStringList files;
        for (int i = 1; i <= c.files; ++i)
            files << QStringLiteral("/in/%1").arg(i);
        const QString message = FileText::latin1Message(files);
        // Fatal on failure, because the split below cuts off exactly this many characters.
        ASSERT_TRUE(message.startsWith(c.start)) << message.left(200).toStdString();
        const QStringList lines = message.mid(c.start.size()).split(QLatin1Char('\n'));
        const int named = std::min(c.files, 20);
        // An exact count also rules out a newline at the end, which would add an empty last line.
        // It must hold before lines is indexed.
        ASSERT_EQ(lines.size(), named + (c.files > 20 ? 1 : 0));
        for (int i = 1; i <= named; ++i)
            EXPECT_EQ(lines[i - 1], QStringLiteral("\"/in/%1\"").arg(i));
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.last));
    }
}

} // namespace
