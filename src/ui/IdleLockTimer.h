#pragma once

#include <QObject>
#include <QTimer>

// The idle-lock countdown: single shot, restarted by user activity. Stopping it (setEnabled(false))
// keeps it stopped through later resets until it is armed again.
class IdleLockTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultPeriod = 5 * 60 * 1000;

    explicit IdleLockTimer(QObject* parent = nullptr);

    // The period for the preference "idle": its minutes when they are a whole number from 1 to 999,
    // otherwise five minutes.
    static int periodForPreference(const QString& idle);

    void setPeriod(int milliseconds);
    int period() const { return m_timer.interval(); }

    // True arms the countdown from its full period; false stops it.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // Restarts the countdown from the full period (constant time; called on every key and mouse move).
    void reset();

    bool isCounting() const { return m_timer.isActive(); }
    int remainingTime() const { return m_timer.remainingTime(); }

signals:
    void action();

private:
    QTimer m_timer;
    bool m_enabled = false;
};
