// The real program, started twice on one library as the desktop's "Open With" does.
#include "app/App.h"
#include "store/SnippetsDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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
