/*
 * Runs one callable at a time on a fresh QThread and turns its return or exception into a Result.
 * start() claims the shared flag, the worker stores m_result and releases the flag, and the queued
 * finished notice has settle() join and drop the thread. wait() takes that last step early, in the
 * caller.
 */
#include "texttools/TextCommandRunner.h"

#include "texttools/TextToolError.h"

#include <QThread>
#include <new>

TextCommandRunner::TextCommandRunner(std::atomic<bool>& processingText, QObject* parent)
    : QObject(parent), m_processingText(processingText) {}

TextCommandRunner::~TextCommandRunner() {
    if (m_thread) {
        // The worker uses this object's members, so it has to end before they go; finished() is
        // not emitted here.
        m_cancel.cancel();
        m_thread->wait();
    }
}

bool TextCommandRunner::start(Work work) {
    if (m_thread || !work)
        return false;
    bool idle = false;
    // The exchange lets one runner at a time claim the flag; a loser leaves its token and last
    // result untouched.
    if (!m_processingText.compare_exchange_strong(idle, true))
        return false;
    m_cancel.reset();
    m_result = Result();
    const quint64 run = ++m_run;
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        Result result;
        try {
            result.text = work(m_cancel);
            result.outcome = m_cancel.isCancelled() ? Outcome::Cancelled : Outcome::Done;
        } catch (const TextCommandCancelled&) {
            result.outcome = Outcome::Cancelled;
        } catch (const TextToolError& e) {
            result.outcome = Outcome::Failed;
            result.failure = e.reason();
        } catch (const std::bad_alloc&) {
            // std::bad_alloc derives from std::exception, so it is caught first to keep its own
            // message.
            result.outcome = Outcome::Failed;
            result.failure = QStringLiteral("There is not enough memory for this text.");
        } catch (const std::exception& e) {
            result.outcome = Outcome::Failed;
            result.failure = QString::fromUtf8(e.what());
        } catch (...) {
            result.outcome = Outcome::Failed;
            result.failure = QStringLiteral("The command stopped on an unknown error.");
        }
        if (result.outcome != Outcome::Done)
            result.text.clear();
        // Published by the flag's release: whoever sees it cleared sees the whole result.
        m_result = std::move(result);
        m_processingText.store(false, std::memory_order_release);
    }));
    connect(
        m_thread.get(), &QThread::finished, this, [this, run] { settle(run); }, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void TextCommandRunner::cancel() {
    if (m_thread)
        m_cancel.cancel();
}

TextCommandRunner::Result TextCommandRunner::result() const {
    // Only this run's work clears the flag while the run lasts, and it writes the result first.
    if (m_thread && m_processingText.load(std::memory_order_acquire))
        return {};
    return m_result;
}

TextCommandRunner::Result TextCommandRunner::wait() {
    // Joining first puts the read of m_result after the worker's last write. With nothing running
    // this returns at once and the previous result is given.
    settle(m_run);
    return m_result;
}

void TextCommandRunner::settle(quint64 run) {
    // A late notice of a run already settled by wait() must not touch a newer run.
    if (run != m_run || !m_thread)
        return;
    m_thread->wait();
    // Emptied before the signal, so that a slot on finished() can call start() again.
    m_thread.reset();
    emit finished();
}
