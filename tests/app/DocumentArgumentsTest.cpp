/*
 * Checks how paths given to the program are sorted into documents to open and files to skip, and
 * how the message about the skipped ones reads. The first test makes real files, folders, links
 * and a pipe, because the answer depends on what is on the disk. The other two pass made-up
 * entries straight to skippedMessage() and need no files.
 */
#include "app/DocumentArguments.h"

#include "support/QtPrinters.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(DocumentArguments, EachPathIsHandedOnOrSkippedWithItsReason) {
    TempFolder folder;
    folder.write(QStringLiteral("notes.txt"), "text");
    folder.write(QStringLiteral("plain"), "text without an extension");
    QDir(folder.path()).mkdir(QStringLiteral("inside"));
    // A named pipe exists and is no folder, yet it holds no document. Opening one for reading can
    // block until something writes to it.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    // The target is never created, so the link exists while the file it points to does not.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone.txt")), folder.filePath(QStringLiteral("dangling"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("inside")), folder.filePath(QStringLiteral("to-folder"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("notes.txt")), folder.filePath(QStringLiteral("to-notes"))));

    // Links are judged by what they lead to: "to-notes" is handed on like its file, "to-folder" is
    // skipped as a folder and "dangling" as missing.
    const struct {
        const char* name;
        const char* reason; // empty: handed on
    } cases[] = {
        {"notes.txt", ""},
        {"plain", ""},
        {"to-notes", ""},
        {"missing.txt", "does not exist"},
        {"dangling", "does not exist"},
        {"inside", "is a folder"},
        {"to-folder", "is a folder"},
        {"pipe.txt", "is not a document"},
    };
    QStringList paths;
    QStringList documents;
    QList<SkippedDocument> skipped;
    // Builds the input and both expected lists in one pass, so the comparisons below also require
    // each result to keep the order of the input.
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        paths.append(path);
        if (*c.reason)
            skipped.append({path, QString::fromUtf8(c.reason)});
        else
            documents.append(path);
    }
    // Added outside the table because the loop puts each name below the test folder, and this path
    // has to be empty. It is reported as missing, not silently dropped.
    paths.append(QString());
    skipped.append({QString(), QStringLiteral("does not exist")});

    const DocumentArguments sorted = DocumentArguments::sort(paths);
    EXPECT_EQ(sorted.documents, documents);
    EXPECT_EQ(sorted.skipped, skipped);
}

TEST(DocumentArguments, OneMessageNamesEverySkippedFile) {
    // With nothing skipped there is no message, not even a heading.
    EXPECT_EQ(DocumentArguments::skippedMessage({}), QString());
    EXPECT_EQ(DocumentArguments::skippedMessage({{QStringLiteral("/tmp/a b"), QStringLiteral("is a folder")}}),
              QStringLiteral("A file was not opened\n\n\"/tmp/a b\" is a folder."));
    // One file has a heading in words, two or more are counted; each file then gets a line of its
    // own after a blank one.
    EXPECT_EQ(DocumentArguments::skippedMessage({{QStringLiteral("x.txt"), QStringLiteral("does not exist")},
                                                 {QStringLiteral("/dev/null"), QStringLiteral("is not a document")}}),
              QStringLiteral("2 files were not opened\n\n\"x.txt\" does not exist.\n\"/dev/null\" is not a document."));
}

TEST(DocumentArguments, AMessageAboutManySkippedFilesNamesTheFirstTwentyAndCountsTheRest) {
    // The cases lie on both sides of the limit: 20 files are all named, 21 give 20 names and "1
    // more", and 1000 leave 980 to be counted.
    const struct {
        int files;
        const char* heading;
        const char* last; // the message's last line
    } cases[] = {
        {1, "A file was not opened", "\"/in/1\" does not exist."},
        {20, "20 files were not opened", "\"/in/20\" does not exist."},
        {21, "21 files were not opened", "\u2026 and 1 more."},
        {1000, "1000 files were not opened", "\u2026 and 980 more."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        QList<SkippedDocument> skipped;
        for (int i = 1; i <= c.files; ++i)
            skipped.append({QStringLiteral("/in/%1").arg(i), QStringLiteral("does not exist")});
        const QStringList lines = DocumentArguments::skippedMessage(skipped).split(QLatin1Char('\n'));
        const int named = std::min(c.files, 20);
        // Heading, blank line, named files and, past 20, the closing line: 21 files make 2 + 20 +
        // 1 = 23 lines, 20 files make 22. It must be an assertion that ends the test, since the
        // checks below index into the list.
        ASSERT_EQ(lines.size(), 2 + named + (c.files > 20 ? 1 : 0));
        EXPECT_EQ(lines[0], QString::fromUtf8(c.heading));
        EXPECT_EQ(lines[1], QString());
        // Files are numbered from 1 and the first stands at index 2, after the heading and the
        // blank line, hence 1 + i.
        for (int i = 1; i <= named; ++i)
            EXPECT_EQ(lines[1 + i], QStringLiteral("\"/in/%1\" does not exist.").arg(i));
        // Up to 20 files this is the last file's own line; beyond that it is the count of the
        // rest.
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.last));
    }
}

} // namespace
