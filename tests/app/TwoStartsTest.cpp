// The real program, started twice on one library as the desktop's "Open With" does.
#include "app/App.h"
#include "platform/SQLiteDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Generous: a sanitizer build on a busy machine starts slowly. Nothing here measures speed.
constexpr int patience = 120000;

struct TwoStarts : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            environment.insert(QString::fromLatin1(name), folder);
        }
        QFile::setPermissions(home.filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        library = QDir(home.filePath(QStringLiteral("XDG_DATA_HOME")))
                      .filePath(App::libraryFolderName() + QLatin1Char('/') + App::libraryFileName());
    }
    void TearDown() override {
        for (QProcess* start : {&first, &second}) {
            if (start->state() != QProcess::NotRunning) {
                start->kill();
                start->waitForFinished(patience);
            }
        }
    }

    void startProgram(QProcess& start, const QStringList& arguments) {
        start.setProcessEnvironment(environment);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QStringLiteral(VERBATIX_PROGRAM), arguments);
        ASSERT_TRUE(start.waitForStarted(patience));
    }
    // The running program listens once its socket is in the runtime folder.
    bool listening() const {
        return !QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR")))
                    .entryList({QStringLiteral("verbatix-*")}, QDir::System)
                    .filter(QRegularExpression(QStringLiteral("^verbatix-[0-9a-f]+$")))
                    .isEmpty();
    }
    // The test's own connections are plain ones: one of the program's kind makes the tables itself in a library
    // it finds empty, racing the program that has just created the file, which then gives up its new library.
    QString read(const QString& sql) const {
        if (!QFile::exists(library))
            return {};
        SQLiteDatabase reader;
        reader.setDatabaseFile(library);
        return reader.connect() ? reader.selectValue(sql) : QString();
    }
    bool write(const QString& sql) const {
        SQLiteDatabase writer;
        writer.setDatabaseFile(library);
        return writer.connect() && writer.sqlExecute(sql);
    }
    // The library is complete once the program's main window has put the preferences row in it.
    bool libraryMade() const { return read(QStringLiteral("select count(*) from preferences")) == QLatin1String("1"); }
    QString storedText(const QString& text) const {
        return read(QStringLiteral("select count(*) from snippets where snippet='") + text + QStringLiteral("'"));
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
    QString library;
    QProcess first;
    QProcess second;
};

TEST_F(TwoStarts, TheSecondStartHandsItsFileToTheRunningProgramAndEnds) {
    startProgram(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    const QString document = home.filePath(QStringLiteral("handed.txt"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("handed over text");
    file.close();

    // Started from another folder, with a path relative to it.
    second.setWorkingDirectory(home.path());
    startProgram(second, {QStringLiteral("handed.txt")});
    ASSERT_TRUE(second.waitForFinished(patience)) << "a second program kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(QTest::qWaitFor([this] { return storedText(QStringLiteral("handed over text")) == QLatin1String("1"); },
                                patience))
        << "the running program made the snippet";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(TwoStarts, TermHangupAndInterruptEndTheProgramAsQuitDoesAndKeepThePendingEdit) {
    const struct {
        const char* name;
        int number;
    } signalsSent[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& sent : signalsSent) {
        SCOPED_TRACE(sent.name);
        startProgram(first, {});
        ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
        ASSERT_EQ(first.state(), QProcess::Running);

        ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
        // A file handed over becomes a snippet whose text the library refuses for now: the text stays in the
        // editor as an edit still to be saved.
        const QString text = QStringLiteral("pending after ") + QString::fromLatin1(sent.name);
        ASSERT_TRUE(write(QStringLiteral("create trigger refuse before update on snippets "
                                         "begin select raise(abort, 'full'); end")));
        const QString document = home.filePath(QString::fromLatin1(sent.name) + QStringLiteral(".txt"));
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        const auto rows = [this] {
            return read(QStringLiteral("select count(*) from snippets")).toInt();
        };
        const int rowsBefore = rows();
        startProgram(second, {document});
        ASSERT_TRUE(second.waitForFinished(patience));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > rowsBefore; }, patience));
        EXPECT_EQ(storedText(text), QStringLiteral("0"));
        ASSERT_TRUE(write(QStringLiteral("drop trigger refuse")));

        ASSERT_EQ(::kill(pid_t(first.processId()), sent.number), 0);
        ASSERT_TRUE(first.waitForFinished(patience));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_EQ(storedText(text), QStringLiteral("1")) << "the pending edit was saved";
    }
}

TEST_F(TwoStarts, ALostDisplayConnectionStillStoresThePendingEdit) {
    // A display of our own, which the test then takes away as a crashed or stopped X server would.
    QProcess display;
    const QString number = QString::number(100 + QCoreApplication::applicationPid() % 800);
    display.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    display.start(QStringLiteral("Xvfb"),
                  {QLatin1Char(':') + number, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!display.waitForStarted(patience))
        GTEST_SKIP() << "no Xvfb";
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + number;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket) || display.state() == QProcess::NotRunning; },
                                patience));
    ASSERT_EQ(display.state(), QProcess::Running);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);

    startProgram(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
    const QString text = QStringLiteral("pending when the display went");
    ASSERT_TRUE(write(
        QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
    const QString document = home.filePath(QStringLiteral("pending.txt"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    startProgram(second, {document});
    ASSERT_TRUE(second.waitForFinished(patience));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return read(QStringLiteral("select count(*) from snippets")) == QLatin1String("1"); }, patience));
    ASSERT_TRUE(write(QStringLiteral("drop trigger refuse")));
    EXPECT_EQ(storedText(text), QStringLiteral("0"));

    display.kill();
    ASSERT_TRUE(display.waitForFinished(patience));
    ASSERT_TRUE(first.waitForFinished(patience)) << "the program outlived its display";
    EXPECT_EQ(storedText(text), QStringLiteral("1")) << "the pending edit was stored";
}

} // namespace

// A dock ties the program's windows to its launcher by the class the windows carry: on X11, Qt names them
// after the program file.
TEST(DesktopFile, StartsTheProgramAndNamesTheClassOfItsWindows) {
    QFile file(QStringLiteral(VERBATIX_DESKTOP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> entries;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entries.insert(line.left(equals), line.mid(equals + 1));
    }
    const QString program = QFileInfo(QStringLiteral(VERBATIX_PROGRAM)).fileName();
    EXPECT_EQ(entries.value(QStringLiteral("Exec")), program + QStringLiteral(" %F"));
    EXPECT_EQ(entries.value(QStringLiteral("StartupWMClass")), program);
    EXPECT_EQ(entries.value(QStringLiteral("Icon")), QStringLiteral(VERBATIX_IDENTIFIER));
}
