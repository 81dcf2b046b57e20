#pragma once

#include "texttools/CancelToken.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Runs the work of one text command on a worker thread while the caller's event loop goes on (the
// progress dialog waits on finished()). The busy flag it is given, shared by every command, is set
// when work starts and cleared when the work ends, however it ends: done, cancelled, failed or
// thrown. The result is complete before the flag clears. A cancelled or failed run has no text, so
// nothing half-done ever reaches the editor.
class TextCommandRunner : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        // The new text, when done.
        QString text;
        // Why the work failed, for the user.
        QString failure;
    };
    // Given the run's token, which it checks between lines; throws to fail.
    using Work = std::function<QString(const CancelToken& cancel)>;

    explicit TextCommandRunner(std::atomic<bool>& processingText, QObject* parent = nullptr);
    // Cancels work still running and waits for it.
    ~TextCommandRunner() override;

    // False, and nothing started, while a command runs (this one's or any other's on the same flag).
    bool start(Work work);
    bool isRunning() const { return m_thread != nullptr; }
    // Asks the running work to stop; its result will be Cancelled even if it had already finished.
    void cancel();
    // Blocks until the running work has ended, then gives the result of the last run.
    Result wait();
    // The outcome of the last run once its work has ended (the busy flag has cleared); an empty
    // failure while it runs.
    Result result() const;

signals:
    // The work has ended and result() holds its outcome; emitted on the runner's thread.
    void finished();

private:
    void settle(quint64 run);

    std::atomic<bool>& m_processingText;
    CancelToken m_cancel;
    std::unique_ptr<QThread> m_thread;
    Result m_result;
    quint64 m_run = 0;
};
