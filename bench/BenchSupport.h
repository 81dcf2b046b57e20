#pragma once
// Small pieces that several benchmarks share.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <vector>

// The fastest of repeated runs of work, each timed here, in milliseconds.
inline double fastestRun(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The fastest of repeated trials that time themselves (in milliseconds), after one untimed warm-up trial.
inline double fastestReported(int trials, const std::function<double()>& run, bool warmUp = true) {
    if (warmUp)
        run();
    double best = 1e300;
    for (int trial = 0; trial < trials; ++trial)
        best = std::min(best, run());
    return best;
}

// The median of the figures.
inline double median(std::vector<double> figures) {
    if (figures.empty())
        return 0;
    std::sort(figures.begin(), figures.end());
    const size_t middle = figures.size() / 2;
    return figures.size() % 2 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
}

// CLOCK_MONOTONIC in milliseconds: the same clock in every process, so one can time another's start.
inline double monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The process's CPU time so far (all threads, user and system), in milliseconds.
inline double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A memory figure of the process's status (kB there), in MB.
inline double statusMegabytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The process's resident memory in MB.
inline double residentMegabytes() {
    return statusMegabytes("VmRSS:");
}

// The process's peak resident memory in MB.
inline double peakMegabytes() {
    return statusMegabytes("VmHWM:");
}

// From here on the peak counts again from what the process holds now.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// What a started program tells the bench that started it: when it was ready, its CPU time and memory so far.
inline void reportReady() {
    std::printf("ready %.3f %.3f %.1f\n", monotonicMilliseconds(), cpuMilliseconds(), residentMegabytes());
    std::fflush(stdout);
}

// Notes the next paint of a widget it watches.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The longest time the thread's event loop went without serving a 1 ms timer while it was on: what a user feels as
// a frozen window. idleBaseline() gives the same figure for an event loop with nothing else to do.
class StallMeter {
public:
    StallMeter() {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_sinceTick.start();
        m_tick.start();
    }
    // The longest stall since start(), in milliseconds, counting the time since the last tick.
    double stop() {
        m_tick.stop();
        return std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
    }
    static double idleBaseline(int milliseconds = 1000) {
        StallMeter meter;
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        meter.start();
        loop.exec();
        return meter.stop();
    }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};
