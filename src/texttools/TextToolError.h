#pragma once

#include <QString>
#include <stdexcept>

// A text command that cannot produce its text (a pattern the engine refuses or cannot finish on
// this text). The reason is meant for the user.
class TextToolError : public std::runtime_error {
public:
    explicit TextToolError(const QString& reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};
