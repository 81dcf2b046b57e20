#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a desktop or service manager ending the session, a closed terminal, Ctrl+C) as a
// request to quit, delivered on the event loop: the handler only writes to a pipe. A signal that arrives while such
// a quit is being settled (a question about an edit open) joins it; once that quit has gone ahead or been called
// off, the next signal asks again. None ends the program at once: that is left to SIGKILL. One per process.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
    bool m_quitting = false;
};
