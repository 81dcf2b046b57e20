#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a desktop or service manager ending the session, a closed terminal, Ctrl+C) as a
// request to quit, delivered on the event loop: the handler only writes to a pipe. A second signal while the
// first is being handled ends the program at once, as the signal would by default. One per process.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
