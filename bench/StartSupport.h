#pragma once
// What the programs bench_mainwindow starts share: the moment a started window answers.

#include "BenchSupport.h"

#include <QAbstractItemView>
#include <QKeyEvent>

// Waits for the list's first paint, then presses Down on it and waits until the key was handled and, where it moved
// the selection, painted: the moment a user sees the program answer. Waits without spinning, so the CPU time counts
// the program's work only.
inline void waitUntilListAnswersAKey(QAbstractItemView* list) {
    PaintWatch watch;
    list->viewport()->installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QModelIndex before = list->currentIndex();
    watch.painted = false;
    QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    bool handled = false;
    QMetaObject::invokeMethod(
        list, [&handled] { handled = true; }, Qt::QueuedConnection);
    while (!handled)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (list->currentIndex() != before) {
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    list->viewport()->removeEventFilter(&watch);
}
