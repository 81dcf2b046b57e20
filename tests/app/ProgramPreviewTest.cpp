// The real program showing a preview on a display of the test's own, as a user starts and drives it.
#include "support/ProgramHome.h"
#include "support/TestDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Generous: a sanitizer build on a busy machine starts slowly. Nothing here measures speed.
constexpr int patience = 120000;

// The engine's page processes are forked by its zygote, a child of the program: once one runs below the zygote,
// the engine is up and shows a page.
bool showsAPage(qint64 pid) {
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isProcess = false;
        const qint64 process = entry.toLongLong(&isProcess);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(process, fields.at(1).toLongLong());
    }
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (parents.value(it.value()) == pid)
            return true;
    }
    return false;
}

// The web engine's own sandbox refuses to start as root; a program started as root by hand, a service or a
// container has no variable that turns it off.
TEST(ProgramAsRoot, ShowsAPreviewAndRunsOn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the program runs as root only when the test does";
    TestDisplay display;
    if (!display.isRunning())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display.isConnected());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = programHome(home.path());
    // Nothing the test run was given turns the sandbox off for the program.
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // On a display, the engine's libraries keep allocations to the end that the sanitizer's leak check can
    // neither name nor suppress (their code is unmapped by then).
    QStringList sanitizer =
        environment.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    sanitizer << QStringLiteral("detect_leaks=0");
    environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer.join(QLatin1Char(':')));

    QFile note(home.filePath(QStringLiteral("note.md")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("# Shown\n\nin the preview\n");
    note.close();

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VERBATIX_PROGRAM), {note.fileName()});
    ASSERT_TRUE(program.waitForStarted(patience));
    const QString windowClass = QFileInfo(QStringLiteral(VERBATIX_PROGRAM)).fileName();
    quint32 window = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (window = display.windowOfClass(windowClass)) != 0 || program.state() == QProcess::NotRunning; },
        patience));
    ASSERT_NE(window, 0u) << "the program ended before it showed its window";

    // View ▸ Preview Mode, typed again now and then: keys that come before the program has made the focused
    // window its active one open nothing.
    QElapsedTimer sinceKey;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!sinceKey.isValid() || sinceKey.hasExpired(2000)) {
                EXPECT_TRUE(display.press(window, 'p', TestDisplay::Shift | TestDisplay::Control));
                sinceKey.start();
            }
            return showsAPage(program.processId()) || program.state() == QProcess::NotRunning;
        },
        patience));
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended at its first preview";
    EXPECT_TRUE(showsAPage(program.processId()));

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(patience));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
