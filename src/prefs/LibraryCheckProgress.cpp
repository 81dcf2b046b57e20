/*
 * Runs a library check on a worker thread while a local event loop keeps a progress window alive.
 * Two atomics link the threads: the worker stores its progress in done, which a timer copies to
 * the bar, and a quit sets stop, which makes the progress callback answer false.
 */
#include "prefs/LibraryCheckProgress.h"

#include "ui/QuitEnding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

LibraryCheckProgress::LibraryCheckProgress()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LibraryCheckProgress"));
    setWindowTitle(QStringLiteral("Verbatix"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(469, 92);
    lMessage = new QLabel(QStringLiteral("Checking the library before it is opened…"), this);
    lMessage->setObjectName(QStringLiteral("lMessage"));
    lMessage->setGeometry(20, 20, 429, 20);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 52, 429, 20);
    // The bar counts in permille: a reported 250 fills a quarter of it.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

std::optional<QString> LibraryCheckProgress::run(const SQLiteDatabase::Check& check, bool* stoppedByQuit) {
    if (stoppedByQuit)
        *stoppedByQuit = false;
    // Widgets may only be used on the application's thread; elsewhere the check gets no progress
    // callback and stoppedByQuit stays false.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return check({});
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    LibraryCheckProgress window;
    QuitEnding::set(&window, [&stop, stoppedByQuit] {
        stop = true;
        if (stoppedByQuit)
            *stoppedByQuit = true;
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window.show();
    // On screen before the check takes the library.
    QCoreApplication::processEvents();

    std::optional<QString> found;
    std::unique_ptr<QThread> worker(QThread::create([&found, &check, &done, &stop] {
        found = check([&done, &stop](int permille) {
            done = permille;
            return !stop;
        });
    }));
    QEventLoop wait;
    // Queued, so a worker that finishes before exec() starts still ends the wait: the quit is
    // delivered once the loop runs.
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, window.ProgressBar1,
                     [&window, &done] { window.ProgressBar1->setValue(done); });
    shown.start(100);
    worker->start();
    wait.exec();
    // The signal comes shortly before the thread has ended; found is read and the worker deleted
    // only after this join.
    worker->wait();

    window.ProgressBar1->setValue(1000);
    window.m_finished = true;
    window.hide();
    QApplication::restoreOverrideCursor();
    return found;
}

// Escape would otherwise hide the window through here while the check still runs.
void LibraryCheckProgress::reject() {}

void LibraryCheckProgress::closeEvent(QCloseEvent* event) {
    if (!m_finished)
        event->ignore();
}
