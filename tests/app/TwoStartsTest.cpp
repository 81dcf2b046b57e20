// The real program, started twice on one library as the desktop's "Open With" does, and asked from a shell.
#include "app/App.h"
#include "store/SnippetsDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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
    QString storedText(const QString& text) const {
        SnippetsDatabase reader(library);
        return reader.selectValue(QStringLiteral("select count(*) from snippets where snippet='") + text +
                                  QStringLiteral("'"));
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

using ProgramArguments = TwoStarts;

TEST_F(ProgramArguments, HelpAndVersionAnswerOnStandardOutputOtherOptionsAreRefusedAndNothingIsOpened) {
    const struct {
        QStringList arguments;
        int status;
        QString output; // what standard output starts with
        QString error;  // what standard error starts with
    } cases[] = {
        {{"--help"}, 0, "Usage: verbatix", ""},
        {{"--version"},
         0,
         QStringLiteral("Verbatix %1.%2.%3\n")
             .arg(VERBATIX_VERSION_MAJOR)
             .arg(VERBATIX_VERSION_MINOR)
             .arg(VERBATIX_VERSION_BUG),
         ""},
        {{"notes.txt", "--help"}, 0, "Usage: verbatix", ""},
        {{"-x"}, 2, "", "verbatix: unknown option '-x'\nUsage: verbatix"},
        {{"--bogus", "notes.txt"}, 2, "", "verbatix: unknown option '--bogus'\nUsage: verbatix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess start;
        // No display at all: an answer needs none.
        QProcessEnvironment bare = environment;
        bare.remove(QStringLiteral("QT_QPA_PLATFORM"));
        bare.remove(QStringLiteral("DISPLAY"));
        bare.remove(QStringLiteral("WAYLAND_DISPLAY"));
        start.setProcessEnvironment(bare);
        start.start(QStringLiteral(VERBATIX_PROGRAM), c.arguments);
        ASSERT_TRUE(start.waitForFinished(patience));
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), c.status);
        const QString output = QString::fromUtf8(start.readAllStandardOutput());
        const QString error = QString::fromUtf8(start.readAllStandardError());
        // An empty expectation: nothing at all.
        EXPECT_TRUE(c.output.isEmpty() ? output.isEmpty() : output.startsWith(c.output)) << output.toStdString();
        EXPECT_TRUE(c.error.isEmpty() ? error.isEmpty() : error.startsWith(c.error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(library)) << "the library was opened";
    }
}

TEST_F(ProgramArguments, AFileNamedLikeAnOptionIsOpenedAfterTheEndOfOptions) {
    startProgram(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    QFile file(home.filePath(QStringLiteral("-x")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a file named like an option");
    file.close();

    second.setWorkingDirectory(home.path());
    startProgram(second, {QStringLiteral("--"), QStringLiteral("-x")});
    ASSERT_TRUE(second.waitForFinished(patience)) << "a second program kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return storedText(QStringLiteral("a file named like an option")) == QLatin1String("1"); }, patience))
        << "the running program made the snippet";
}

} // namespace
