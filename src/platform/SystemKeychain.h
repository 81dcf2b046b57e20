#pragma once

#include "platform/Keychain.h"

// The keychain of the desktop session (the Secret Service, through qtkeychain), under the service
// name and label "Verbatix". The plain-text fallback stays off: with no keychain service running
// the key is stored nowhere.
class SystemKeychain : public Keychain {
public:
    static inline const QString serviceName = QStringLiteral("Verbatix");

    // How long a call waits for the keychain (an unlock prompt may be left unanswered).
    explicit SystemKeychain(int timeoutMilliseconds = 10000) : m_timeout(timeoutMilliseconds) {}

    SecretKey readPassword() override;
    Result writePassword(const SecretKey& password) override;
    Result deletePassword() override;

private:
    int m_timeout;
};
