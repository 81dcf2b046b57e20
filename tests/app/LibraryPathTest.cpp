// What the program finds at the library path when it starts, when that is not a library of its own that it can
// read and write.
#include "app/App.h"
#include "mainwindow/mainWindow.h"
#include "platform/SQLiteDatabase.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "support/FailingWrites.h"
#include "support/ModalDriver.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using LibraryPath = AppFixture;

const QString connectionError = QStringLiteral("Error while connecting to database: ");

// Hidden and System are needed to see dot files and entries that are neither files nor folders,
// such as pipes and devices; without them a stray one beside the library would go unnoticed.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with contents they know to be filled.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(LibraryPath, SomethingThatIsNoFileIsReportedWithItsPathAndNothingIsMadeBesideIt) {
    TempFolder elsewhere;
    const QString pipe = elsewhere.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A device of our own, so that nothing can ever be made in /dev; making one takes root.
    const QString device = elsewhere.filePath(QStringLiteral("null"));
    // Failure is not an error here: the result is kept so that the device case can be passed over
    // when the test lacks the right to make one.
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const struct {
        const char* name;
        QString target; // linked to from the library path; empty: a folder there
        const char* kind;
    } cases[] = {
        {"a link to a device", device, "a device"},
        {"a folder", QString(), "a folder"},
        {"a link to a pipe", pipe, "a pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pipe exists by now, so this passes over the device case alone.
        if (!c.target.isEmpty() && !QFileInfo::exists(c.target) && !haveDevice)
            continue;
        QDir().mkpath(libraryFolder());
        if (c.target.isEmpty())
            ASSERT_TRUE(QDir().mkdir(libraryFile()));
        else
            ASSERT_TRUE(QFile::link(c.target, libraryFile()));
        // Both folders are listed after the obstacle is in place and before the program starts, so
        // a file that appears or vanishes by the time it has stopped shows as a difference.
        const QStringList before = listing(libraryFolder());
        const QStringList beside = listing(elsewhere.path());
        messages.messages.clear();

        startApp();
        ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(messages.messages.first(),
                  connectionError + QStringLiteral("%1 is %2, not a library file").arg(libraryFile(), c.kind));
        EXPECT_NE(mainWindow::instanceIfOpen(), nullptr) << "the program goes on";
        stopApp();
        EXPECT_EQ(listing(libraryFolder()), before);
        EXPECT_EQ(listing(elsewhere.path()), beside);
        // Clears the library path for the next case, whose mkdir or link would fail on an existing
        // entry. A link is removed itself; its target stays.
        QDir(libraryFolder()).removeRecursively();
    }
}

TEST_F(LibraryPath, AnotherProgramsDatabaseIsReportedAndLeftByteForByte) {
    const struct {
        const char* name;
        const char* schema;
    } cases[] = {
        {"tables of its own", "create table notes(id integer primary key, body text); insert into notes(body) "
                              "values('theirs');"},
        {"one table named like ours", "create table snippets(rowid integer primary key, title text, snippet text); "
                                      "insert into snippets(title) values('theirs');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(libraryFolder());
        {
            // The block ends this object's life before the file is read, so the bytes kept for
            // comparison are taken after the other program is done.
            SQLiteDatabase other;
            other.setDatabaseFile(libraryFile());
            ASSERT_TRUE(other.createDatabaseFile());
            ASSERT_TRUE(other.sqlExecute(QString::fromLatin1(c.schema)));
        }
        const QByteArray theirs = contents(libraryFile());
        // Bytes 18 and 19 of an SQLite header are the write and read versions: 1 stands for a
        // rollback journal, 2 for a write-ahead log. Starting from 1 means that a switch of the
        // journal mode would change the file and be caught below.
        ASSERT_EQ(theirs.mid(18, 2), QByteArray("\x01\x01", 2)) << "not in log mode";
        const QStringList before = listing(libraryFolder());
        messages.messages.clear();

        startApp();
        ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(messages.messages.first(),
                  connectionError + libraryFile() + QStringLiteral(" is not a Verbatix library"));
        // A save goes nowhere.
        mainWindow* window = mainWindow::instanceIfOpen();
        ASSERT_NE(window, nullptr);
        // The window is open although the library was refused, so adding a snippet has to fail
        // instead of reaching the foreign file; the bytes are compared while the program runs and
        // again after it stops.
        EXPECT_FALSE(window->addNewSnippet());
        EXPECT_EQ(contents(libraryFile()), theirs);
        EXPECT_EQ(listing(libraryFolder()), before) << "no log or journal files";
        stopApp();
        EXPECT_EQ(contents(libraryFile()), theirs);
        EXPECT_EQ(listing(libraryFolder()), before);
        QDir(libraryFolder()).removeRecursively();
    }
}

TEST_F(LibraryPath, ATruncatedLibraryIsReportedAsDamagedWithTheChoiceToQuit) {
    startApp();
    // 1000 random bytes become 2000 hex digits, so 100 rows hold about 200000 characters. That
    // makes the file large enough for the size check below and for a cut at half to lose real
    // content.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(app->database->sqlExecute(
            QStringLiteral("insert into snippets(title, snippet) values('kept', hex(randomblob(1000)))")));
    stopApp();
    const QByteArray whole = contents(libraryFile());
    ASSERT_GT(whole.size(), 100000);

    // Both cuts are taken from the copy in memory, not from what the last round left. 100 bytes is
    // exactly the length of SQLite's file header, so the second cut keeps the header and nothing
    // after it.
    for (const qsizetype size : {whole.size() / 2, qsizetype(100)}) {
        SCOPED_TRACE(size);
        {
            // The file object closes at the end of the block, which flushes the shortened contents
            // before the program opens them.
            QFile file(libraryFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(whole.left(size)), size);
        }
        messages.messages.clear();
        quitRequests = 0;
        // Asked before anything of the library shows: the start waits for the answer.
        ModalDriver modals;
        // The steps run while the box is open. A failed ASSERT in here leaves just this lambda,
        // not the test, so the wait after startApp() is what ends a round in which the box was not
        // answered.
        modals.then([this](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("damagedLibrary"));
            const QString told = box->text() + box->informativeText();
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(libraryFile()))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("Nothing was changed; a backup can restore it")))
                << told.toStdString();
            EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr) << "the main window shows with the box";
            auto* quit = box->findChild<QPushButton*>(QStringLiteral("quit"));
            ASSERT_NE(quit, nullptr);
            QTest::mouseClick(quit, Qt::LeftButton);
        });
        startApp();
        // Waits up to 10 seconds for the box to be handled; checking quitRequests at once could
        // come before the click.
        ASSERT_TRUE(QTest::qWaitFor([&modals] { return modals.pending() == 0; }, 10000))
            << messages.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(quitRequests, 1);
        stopApp();
        EXPECT_EQ(contents(libraryFile()), whole.left(size)) << "the damaged library was written to";
    }
}

TEST_F(LibraryPath, AFolderThatCannotBeWrittenIsNamedAsTheReason) {
    // One ordinary run leaves a library behind, so the first part below is about opening an
    // existing file and the second about making a new one.
    startApp();
    stopApp();
    const QString reason = QStringLiteral("the folder %1 cannot be written").arg(libraryFolder());
    {
        // Held until after stopApp(), so the program starts and ends under the restriction. The
        // block ends before the library is removed, which needs a writable folder.
        ReadOnly folder({libraryFolder()});
        startApp();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages.first().startsWith(connectionError));
        EXPECT_TRUE(messages.messages.first().contains(reason)) << messages.messages.first().toStdString();
        stopApp();
    }
    // Nor can a new library be made there.
    QFile::remove(libraryFile());
    messages.messages.clear();
    {
        ReadOnly folder({libraryFolder()});
        startApp();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages.first().contains(reason)) << messages.messages.first().toStdString();
        stopApp();
    }
}

} // namespace
