#pragma once
// Small pieces that several benchmarks share.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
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
