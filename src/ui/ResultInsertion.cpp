/*
 * Counts the insertions under way and holds actions back until the count is zero again. Each
 * Running object raises the count for its lifetime, so they may nest. When the last one goes and
 * something waits, a zero timer runs the queue in order from the event loop.
 */
#include "ui/ResultInsertion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace {
int s_insertions = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> s_waiting;
} // namespace

ResultInsertion::Running::Running() {
    ++s_insertions;
}

// What waited runs from the event loop, after the command has returned.
ResultInsertion::Running::~Running() {
    if (--s_insertions > 0 || s_waiting.empty())
        return;
    QTimer::singleShot(0, qApp, [] {
        // The exchange empties the queue before the walk, so an action put back below, or added by
        // a running action, lands in the new list and not in the one being walked.
        for (auto& [context, action] : std::exchange(s_waiting, {})) {
            if (!context)
                continue;
            // An earlier action may have begun a new insertion; the rest then wait for the end of
            // that one.
            if (ResultInsertion::inProgress())
                s_waiting.emplace_back(context, std::move(action));
            else
                action();
        }
    });
}

bool ResultInsertion::inProgress() {
    return s_insertions > 0;
}

void ResultInsertion::after(QObject* context, std::function<void()> action) {
    if (!inProgress()) {
        action();
        return;
    }
    s_waiting.emplace_back(context, std::move(action));
}
