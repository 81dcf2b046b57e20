#pragma once
// Small pieces that several benchmarks share.

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>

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
