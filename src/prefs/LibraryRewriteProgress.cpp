/*
 * Runs a long change on a worker thread while a local event loop keeps the modal sheet painting
 * and the timers firing. The worker's finished signal ends that loop; then the sheet is taken
 * down, pending documents are delivered and the caller gets the change's answer.
 */
#include "prefs/LibraryRewriteProgress.h"

#include "ui/IdleLockTimer.h"
#include "ui/ProgramServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
bool running = false;

} // namespace

LibraryRewriteProgress::LibraryRewriteProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("LibraryRewriteProgress"));
    setWindowTitle(QStringLiteral("Verbatix"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(469, 92);
    lMessage = new QLabel(this);
    lMessage->setObjectName(QStringLiteral("lMessage"));
    lMessage->setGeometry(20, 20, 429, 20);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 52, 429, 20);
    // An equal minimum and maximum make the bar a busy indicator, since the change reports no
    // percentage.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
}

bool LibraryRewriteProgress::run(QWidget* parent, const QString& label, const std::function<bool()>& change) {
    LibraryRewriteProgress sheet(parent);
    sheet.lMessage->setText(label);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sheet.show();
    // On screen before the work takes the library.
    QCoreApplication::processEvents();

    bool changed = false;
    std::unique_ptr<QThread> worker(QThread::create([&changed, &change] {
        // An exception leaving the thread's function would end the whole program, so it becomes
        // the answer false.
        try {
            changed = change();
        } catch (...) {
            changed = false;
        }
    }));
    QEventLoop wait;
    // Connected before the start so that finished cannot be missed, and queued so that quit runs
    // inside exec; a quit before exec would be lost and the wait would not end.
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
    // The program must not lock itself while the library changes under it.
    QTimer keepAwake;
    QObject::connect(&keepAwake, &QTimer::timeout, &keepAwake, &ProgramServices::restartIdleTimer);
    ProgramServices::restartIdleTimer();
    keepAwake.start(1000);
    running = true;
    worker->start();
    wait.exec();
    // The signal comes just before the thread ends. Joining it here makes it right to destroy the
    // thread object and to read changed.
    worker->wait();
    running = false;

    sheet.m_finished = true;
    sheet.hide();
    QApplication::restoreOverrideCursor();
    if (ProgramServices* program = ProgramServices::instance())
        program->deliverPendingDocuments();
    return changed;
}

bool LibraryRewriteProgress::isRunning() {
    return running;
}

// Escape arrives here, and the empty body keeps the sheet up.
void LibraryRewriteProgress::reject() {}

void LibraryRewriteProgress::closeEvent(QCloseEvent* event) {
    if (!m_finished)
        event->ignore();
}
