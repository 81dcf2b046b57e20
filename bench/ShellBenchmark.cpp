// A shell window under heavy output: memory growth and the longest stall of its event loop while `yes` runs
// endlessly and while `yes | head -c 10M` runs to its end, and the time one line of 1 MB takes to show. The
// stall baseline is the same window's event loop left idle for as long, in the same run.
//
//   bench_shell [--seconds 10]
//
// A stall is the longest gap between two ticks of a 5 ms timer, less the 5 ms. Memory is the program's resident
// size (its peak and at the end) less what it was before the command.
#include "BenchSupport.h"
#include "app/App.h"
#include "shell/ShellOutputView.h"
#include "shell/wShell.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The longest gap between ticks of a short timer while it runs.
class StallProbe {
public:
    static constexpr int tick = 5;

    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6 - tick);
            m_since.restart();
        });
        m_since.start();
        m_timer.start(tick);
    }
    double longest() const { return std::max(m_longest, m_since.nsecsElapsed() / 1e6 - tick); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Runs the event loop until done() holds or the time is up; true when done() held.
bool runUntil(const std::function<bool()>& done, int milliseconds) {
    QEventLoop loop;
    bool finished = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            finished = true;
            loop.quit();
        }
    });
    check.start(20);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return finished;
}

// Whether one of the last lines the window shows holds the text.
bool showsNearTheEnd(wShell* window, const QString& text) {
    QTextBlock block = window->tResult->document()->lastBlock();
    for (int n = 0; n < 4 && block.isValid(); ++n, block = block.previous()) {
        if (block.text().contains(text))
            return true;
    }
    return false;
}

wShell* openShell() {
    auto* window = new wShell;
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void closeShell(wShell* window) {
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct Figures {
    bool done = false;
    double seconds = 0;
    double peakGrowthMB = 0;
    double endGrowthMB = 0;
    double longestStall = 0;
    int lines = 0;
};

// Runs a command in a fresh window until done() holds (or for the time given, when there is no done()).
Figures measure(const QString& command, const std::function<bool(wShell*)>& done, int milliseconds) {
    wShell* window = openShell();
    runUntil([] { return false; }, 200);
    resetPeak();
    const double before = residentMegabytes();
    Figures figures;
    QElapsedTimer timer;
    {
        StallProbe probe;
        timer.start();
        window->doShellCommand(command);
        figures.done = runUntil([&] { return done && done(window); }, milliseconds);
        figures.longestStall = probe.longest();
    }
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.peakGrowthMB = peakMegabytes() - before;
    figures.endGrowthMB = residentMegabytes() - before;
    figures.lines = window->tResult->document()->blockCount();
    closeShell(window);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each row as soon as it is measured: a window that freezes may be stopped from outside.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long `yes` runs."), QStringLiteral("seconds"),
                      QStringLiteral("10")});
    parser.process(application);
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());

    App app;
    app.quitApplication = [] {
    };
    app.database = std::make_unique<SnippetsDatabase>(QStringLiteral("bench"), QStringLiteral("Snippets.sql"));

    // Baseline: the same window, idle, for as long.
    double idleStall = 0;
    {
        wShell* window = openShell();
        runUntil([] { return false; }, 200);
        StallProbe probe;
        runUntil([] { return false; }, seconds * 1000);
        idleStall = probe.longest();
        closeShell(window);
    }
    std::printf("shell window idle for %d s: longest stall %.1f ms\n", seconds, idleStall);

    const Figures endless = measure(QStringLiteral("yes"), {}, seconds * 1000);
    std::printf("`yes` for %d s: memory +%.0f MB at the end, peak +%.0f MB, %d lines shown; longest stall %.1f ms "
                "(idle %.1f ms)\n",
                seconds, endless.endGrowthMB, endless.peakGrowthMB, endless.lines, endless.longestStall, idleStall);

    const QString mark = QStringLiteral("bench-done");
    const auto finished = [&](wShell* window) {
        return showsNearTheEnd(window, mark);
    };
    const Figures ten =
        measure(QStringLiteral("yes | head -c 10M; echo %1").arg(mark), finished, std::max(120, seconds) * 1000);
    std::printf("`yes | head -c 10M`: %s in %.1f s; memory +%.0f MB at the end, peak +%.0f MB; longest stall %.1f ms "
                "(idle %.1f ms)\n",
                ten.done ? "shown" : "NOT shown", ten.seconds, ten.endGrowthMB, ten.peakGrowthMB, ten.longestStall,
                idleStall);

    const Figures line = measure(QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' a; echo; echo %1").arg(mark),
                                 finished, 120 * 1000);
    std::printf("one line of 1 MB: %s in %.1f s; memory +%.0f MB at the end; longest stall %.1f ms (idle %.1f ms)\n",
                line.done ? "shown" : "NOT shown", line.seconds, line.endGrowthMB, line.longestStall, idleStall);
    return 0;
}
