#pragma once

#include "shell/InteractiveShell.h"
#include "shell/ShellCommandTarget.h"

#include <QObject>
#include <QTimer>

// A shell window's shell with its output poll and the directives the window handles itself. The shell
// starts with the first command; polling runs from construction until stop().
class ShellDriver : public QObject, public ShellCommandTarget {
    Q_OBJECT
public:
    static constexpr int defaultPollPeriod = 100;

    explicit ShellDriver(QObject* parent = nullptr);
    ~ShellDriver() override;

    void doShellCommand(const QString& command) override;
    bool waitingStatus() const override { return m_waitingStatus; }
    QString readOutput() override;

    // The period the output poll runs at, in milliseconds.
    int pollPeriod() const { return m_pollTimer.interval(); }
    bool isPolling() const { return m_pollTimer.isActive(); }
    InteractiveShell& shell() { return m_shell; }

    // For a closing window: no poll or wait fires any more, the shell ends, later commands are ignored.
    void stop();

signals:
    // Every poll tick, with or without output.
    void polled();
    // Output read by a poll or by readOutput(), as the shell printed it.
    void output(const QString& text);
    // "{clear}": the output area is to be emptied.
    void clearRequested();
    // "{doCreate}": the output is to become a snippet (and the window to close).
    void createRequested();

private:
    void poll();

    InteractiveShell m_shell;
    QTimer m_pollTimer;
    QTimer m_waiter;
    bool m_waitingStatus = false;
    bool m_stopped = false;
};
