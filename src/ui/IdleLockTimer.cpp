/*
 * Counts idle time down on a single-shot timer and emits action() when it runs out.
 */
#include "ui/IdleLockTimer.h"

IdleLockTimer::IdleLockTimer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultPeriod);
    connect(&m_timer, &QTimer::timeout, this, &IdleLockTimer::action);
}

int IdleLockTimer::periodForPreference(const QString& idle) {
    const QString text = idle.trimmed();
    // At most three digits, so the largest period, 999 * 60 * 1000 = 59,940,000, fits an int.
    if (text.isEmpty() || text.size() > 3)
        return defaultPeriod;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return defaultPeriod;
    }
    const int minutes = text.toInt();
    if (minutes < 1)
        return defaultPeriod;
    return minutes * 60 * 1000;
}

void IdleLockTimer::setPeriod(int milliseconds) {
    m_timer.setInterval(milliseconds);
    if (m_timer.isActive())
        m_timer.start();
}

void IdleLockTimer::setEnabled(bool on) {
    m_enabled = on;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

void IdleLockTimer::reset() {
    // m_enabled stays set after a timeout, so the next activity starts a new countdown.
    if (m_enabled)
        m_timer.start();
}
