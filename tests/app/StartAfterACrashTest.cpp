// The real program started after it was killed with a saved edit in its log, and after another library's log was
// put beside its library. Whether the start checked the whole library shows in what the program read: the check
// reads every page of the file, a start reads a small part of it.
#include "RealProgramTest.h"
#include "app/App.h"
#include "store/SnippetsDatabase.h"
#include "support/DamagedLibrary.h"
#include "support/ProgramHome.h"
#include "support/TempLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Bytes the process has read with read() and its kin, from the system's cache too.
qint64 bytesRead(qint64 pid) {
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct StartAfterACrash : RealProgramTest {
    void SetUp() override {
        RealProgramTest::SetUp();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    void TearDown() override { end({&program, &handing}); }
    // Once the program listens, a later start is a later start rather than the program.
    void startProgram() {
        start(program);
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return listening() || program.state() == QProcess::NotRunning; }, patience));
        ASSERT_EQ(program.state(), QProcess::Running);
    }
    // Hands a file with this text to the running program and waits until the program has stored it (it takes files
    // once its start is over): a save of the program's own.
    void handOver(const QString& text) {
        const QString path = home.filePath(text + QStringLiteral(".txt"));
        QFile document(path);
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write(text.toUtf8());
        document.close();
        start(handing, {path});
        ASSERT_TRUE(handing.waitForFinished(patience));
        ASSERT_EQ(handing.exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return read(QStringLiteral("select count(*) from snippets where snippet = '%1'").arg(text)) == "1"; },
            patience));
    }
    void quit() {
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(patience));
        ASSERT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    QProcess handing;
};

// Killed right after a saved edit, the program finds its own log at the next start and reads no more of the library
// than a clean start does; the edit is there. With another library's log beside it, the program waits for the user's
// answer to the damage, and neither the library nor the log is written.
TEST_F(StartAfterACrash, TheProgramsOwnLogIsReplayedWithoutTheCheckAndAnotherLibrarysIsChecked) {
    startProgram();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return read(QStringLiteral("select count(*) from preferences")) == QLatin1String("1"); }, patience));
    quit();
    // Texts that a start never reads, only a check of the whole file.
    ASSERT_TRUE(writeLibrary(library, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                                     "where i < 300) insert into snippets(title, snippet) select "
                                                     "'title ' || i, hex(randomblob(20000)) from n")));
    ASSERT_FALSE(QFileInfo::exists(library + QStringLiteral("-wal")));
    const qint64 librarySize = QFileInfo(library).size();
    ASSERT_GT(librarySize, 10'000'000);

    startProgram();
    handOver(QStringLiteral("clean"));
    const qint64 cleanStart = bytesRead(program.processId());
    ASSERT_GT(cleanStart, 0);
    program.kill();
    ASSERT_TRUE(program.waitForFinished(patience));
    ASSERT_GT(QFileInfo(library + QStringLiteral("-wal")).size(), 0);
    // The killed program's socket file stays; the next start must not be taken as listening before it does.
    for (const QString& name : QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR")))
                                   .entryList({QStringLiteral("verbatix-*")}, QDir::System)
                                   .filter(QRegularExpression(QStringLiteral("^verbatix-[0-9a-f]+$"))))
        QFile::remove(QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath(name));

    startProgram();
    handOver(QStringLiteral("crashed"));
    const qint64 startAfterCrash = bytesRead(program.processId());
    EXPECT_LT(startAfterCrash, cleanStart + librarySize / 2)
        << "read " << startAfterCrash << " bytes after the crash, " << cleanStart << " at a clean start, library "
        << librarySize;
    EXPECT_EQ(read(QStringLiteral("select count(*) from snippets where snippet = 'clean'")), QStringLiteral("1"));
    quit();

    TempLibrary other;
    for (int i = 0; i < 5; ++i) {
        const QString id = other->newSnippet().first;
        ASSERT_TRUE(other->saveSnippetForID(id, QStringLiteral("other text"), QStringLiteral("other"), {}, {}));
    }
    other.close();
    ASSERT_TRUE(plantAnotherLibrarysLog(library, other.path()));
    const QByteArray file = fileContents(library);
    const QByteArray log = fileContents(library + QStringLiteral("-wal"));
    startProgram();
    // The damage box waits for the user; a file handed over meanwhile waits with it.
    start(handing, {home.filePath(QStringLiteral("clean.txt"))});
    ASSERT_TRUE(handing.waitForFinished(patience));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    ASSERT_TRUE(program.waitForFinished(patience));
    EXPECT_TRUE(fileContents(library) == file) << "the library was written to";
    EXPECT_TRUE(fileContents(library + QStringLiteral("-wal")) == log) << "the log was written or removed";
}

} // namespace
