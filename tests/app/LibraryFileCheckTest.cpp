/*
 * Writes small sample files into a temporary folder and compares what looksEncrypted() answers for
 * their paths with the expected value in each table row.
 */
#include "app/LibraryFileCheck.h"

#include "support/QtPrinters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryFileCheck, OnlyANonEmptyFileWithoutThePlainHeaderLooksEncrypted) {
    TempFolder folder;
    // The explicit lengths keep the bytes after an embedded null: 31 is 15 characters of header
    // text, the null and 15 characters of garbage.
    const struct {
        const char* name;
        QByteArray bytes;
        bool encrypted;
    } cases[] = {
        {"random bytes", QByteArray("\x8f\x11\xa2\x07 0123456789abcdef and more", 30), true},
        {"plain header, damaged after it", QByteArray("SQLite format 3\0garbage garbage", 31), false},
        {"empty file", QByteArray(), false},
        {"shorter than the header", QByteArray("SQLite"), true},
    };
    for (const auto& c : cases) {
        folder.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(looksEncrypted(folder.filePath(QString::fromLatin1(c.name))), c.encrypted) << c.name;
    }
    EXPECT_FALSE(looksEncrypted(folder.filePath(QStringLiteral("missing")))) << "a missing file";
}

} // namespace
