/*
 * Pins down what the importer takes from disk and from drops, and how stored preference strings
 * are parsed. Real files, links and pipes are laid out in a temporary folder, and checkFile,
 * readFile, droppedFiles and acceptsDrop are run on their paths and on a few system files.
 * checkFile yields a verdict and a resolved path, while readFile yields a verdict with bytes or an
 * error text, so its table can also cover files that misreport their size. The last test needs no
 * disk and feeds literal strings to EditorPreferences.
 */
#include "mainwindow/SnippetImport.h"

#include "support/QtPrinters.h"
#include "support/TempFolder.h"
#include "ui/EditorPreferences.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using SnippetImport::Verdict;

// resize() extends the new file to the wanted length, so a file of the maximum size needs no
// buffer in the test. A failed ASSERT leaves only this helper, not the test that called it.
void makeFile(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

TEST(SnippetImport, OnlyRegularFilesOfSaneSizeAreTakenWhateverTheyAreCalled) {
    TempFolder folder;
    const QDir root(folder.path());
    makeFile(root.filePath("small.bin"), 10);
    makeFile(root.filePath("limit.txt"), SnippetImport::maximumFileSize);
    makeFile(root.filePath("over.txt"), SnippetImport::maximumFileSize + 1);
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait forever; it
    // has to be turned down by its kind.
    ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath("pipe.txt")).constData(), 0600), 0);
    QDir().mkpath(root.filePath("folder.txt"));
    ASSERT_TRUE(QFile::link(root.filePath("small.bin"), root.filePath("link.txt")));
    ASSERT_TRUE(QFile::link(root.filePath("gone"), root.filePath("dangling.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), root.filePath("device.txt")));

    // An empty resolvesTo means that no path may come back with the verdict. The ending plays no
    // part here: small.bin passes and folder.txt does not.
    const struct {
        const char* name;
        Verdict verdict;
        const char* resolvesTo;
    } cases[] = {
        {"small.bin", Verdict::Accepted, "small.bin"}, {"limit.txt", Verdict::Accepted, "limit.txt"},
        {"over.txt", Verdict::TooLarge, ""},           {"pipe.txt", Verdict::NotAFile, ""},
        {"folder.txt", Verdict::NotAFile, ""},         {"link.txt", Verdict::Accepted, "small.bin"},
        {"dangling.txt", Verdict::NotAFile, ""},       {"device.txt", Verdict::NotAFile, ""},
        {"missing.txt", Verdict::NotAFile, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SnippetImport::FileCheck check = SnippetImport::checkFile(root.filePath(QString::fromLatin1(c.name)));
        EXPECT_EQ(check.verdict, c.verdict);
        // The canonical path also follows links in the temporary folder's own path, so link.txt is
        // expected as the full real path of small.bin. A null QString equals an empty one, so a
        // refused file may return either.
        const QString expected = *c.resolvesTo ? QFileInfo(root.filePath(c.resolvesTo)).canonicalFilePath() : QString();
        EXPECT_EQ(check.path, expected);
    }
    EXPECT_EQ(SnippetImport::checkFile(QStringLiteral("/dev/null")).verdict, Verdict::NotAFile);
}

// /proc files report a size of 0: only the read itself can tell how much they hold.
TEST(SnippetImport, AFileIsReadUpToTheLimitWhateverItSaysOfItsSize) {
    TempFolder folder;
    const QDir root(folder.path());
    folder.write(QStringLiteral("small.txt"), "abc");
    makeFile(root.filePath("limit.txt"), SnippetImport::maximumFileSize);
    makeFile(root.filePath("over.txt"), SnippetImport::maximumFileSize + 1);
    ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath("pipe.txt")).constData(), 0600), 0);
    QFile status(QStringLiteral("/proc/self/status"));
    // Checks the premise of the /proc cases: a reader that relied on this size would return
    // nothing.
    ASSERT_EQ(status.size(), 0);

    // A bytes value of -1 marks content whose length varies from run to run; it is checked by how
    // it begins instead.
    const struct {
        QString path;
        Verdict verdict;
        qint64 bytes;
    } cases[] = {
        {root.filePath("small.txt"), Verdict::Accepted, 3},
        {root.filePath("limit.txt"), Verdict::Accepted, SnippetImport::maximumFileSize},
        {root.filePath("over.txt"), Verdict::TooLarge, 0},
        {QStringLiteral("/proc/self/pagemap"), Verdict::TooLarge, 0},
        {QStringLiteral("/proc/self/status"), Verdict::Accepted, -1},
        {root.filePath("pipe.txt"), Verdict::NotAFile, 0},
        {QStringLiteral("/dev/zero"), Verdict::NotAFile, 0},
        {root.filePath("missing.txt"), Verdict::NotAFile, 0},
        // Opens, but the first read fails, for root too.
        {QStringLiteral("/proc/self/mem"), Verdict::Unreadable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const SnippetImport::FileRead read = SnippetImport::readFile(c.path);
        EXPECT_EQ(read.verdict, c.verdict);
        // Address 0 of the process is not mapped, so reading /proc/self/mem from its start fails
        // with EIO. The other verdicts must leave the error empty.
        EXPECT_EQ(read.error, c.verdict == Verdict::Unreadable ? qt_error_string(EIO) : QString());
        if (c.bytes >= 0)
            EXPECT_EQ(read.bytes.size(), c.bytes);
        else
            EXPECT_TRUE(read.bytes.startsWith("Name:"));
    }
    EXPECT_EQ(SnippetImport::readFile(root.filePath("small.txt")).bytes, QByteArray("abc"));
}

TEST(SnippetImport, ADroppedFolderGivesItsDocumentFilesInNameOrderAndNothingBelow) {
    TempFolder folder;
    const QDir root(folder.path());
    QDir().mkpath(root.filePath("dropped/nested"));
    const QDir dropped(root.filePath("dropped"));
    for (const char* name : {"b.HTML", "a.txt", "c.png", "nested/deep.txt", ".hidden.txt", "d.tsv"})
        makeFile(dropped.filePath(name), 3);
    makeFile(root.filePath("outside.rtf"), 3);
    ASSERT_TRUE(QFile::link(root.filePath("outside.rtf"), dropped.filePath("e.rtf")));
    // A link is judged by what it points to.
    ASSERT_TRUE(QFile::link(root.filePath("outside.rtf"), dropped.filePath("f.png")));
    // g.txt and h.txt have a document's ending but lead to no regular file: one is a pipe, the
    // other a link to a folder.
    ASSERT_EQ(mkfifo(QFile::encodeName(dropped.filePath("g.txt")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(root.path(), dropped.filePath("h.txt")));

    // The folder is replaced by its own matches in name order and the next dropped path follows
    // them, so outside.rtf comes last. Links keep their own path in the result: f.png is listed
    // under that name although its target is an .rtf file. The missing nothing.txt drops out
    // without an error.
    EXPECT_EQ(SnippetImport::droppedFiles({dropped.path(), root.filePath("outside.rtf"), root.filePath("nothing.txt")}),
              QStringList({dropped.filePath("a.txt"), dropped.filePath("b.HTML"), dropped.filePath("d.tsv"),
                           dropped.filePath("e.rtf"), dropped.filePath("f.png"), root.filePath("outside.rtf")}));
    EXPECT_TRUE(SnippetImport::acceptsDrop({root.filePath("outside.rtf")}));
    EXPECT_TRUE(SnippetImport::acceptsDrop({dropped.path()}));
    EXPECT_FALSE(SnippetImport::acceptsDrop({dropped.filePath("c.png"), dropped.filePath("g.txt")}));
}

TEST(EditorPreferences, StoredSizesColoursAndTheSaveQuestionReadAsThePreferencesWindowWritesThem) {
    // Sizes are rounded (11.6 gives 12) and capped (999 gives 288); text that is not a positive
    // number gives 0.
    const std::pair<const char*, int> sizes[] = {{"12", 12}, {" 14 ", 14}, {"11.6", 12}, {"", 0},       {"abc", 0},
                                                 {"-3", 0},  {"999", 288}, {"nan", 0},   {"{\\rtf1", 0}};
    for (const auto& [text, size] : sizes)
        EXPECT_EQ(EditorPreferences::textSize(QString::fromLatin1(text)), size) << text;

    using Color = EditorPreferences::Color;
    EXPECT_EQ(EditorPreferences::color(QStringLiteral("&cFF8000")), (Color{255, 128, 0}));
    // Each pair of hex digits is one channel: 0a, 0b and 0c give 10, 11 and 12, and the fourth
    // pair does not affect the result.
    EXPECT_EQ(EditorPreferences::color(QStringLiteral("&c0a0b0cFF")), (Color{10, 11, 12}));
    for (const char* text : {"", "FF8000", "&c12", "&cGG0000", "#ff8000"})
        EXPECT_EQ(EditorPreferences::color(QString::fromLatin1(text)), std::nullopt) << text;

    for (const char* asks : {"false", "FALSE", " False "})
        EXPECT_TRUE(EditorPreferences::asksBeforeSaving(QString::fromLatin1(asks))) << asks;
    for (const char* saves : {"", "true", "0", "no"})
        EXPECT_FALSE(EditorPreferences::asksBeforeSaving(QString::fromLatin1(saves))) << saves;
}

} // namespace
