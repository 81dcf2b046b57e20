/*
 * Keeps one password in memory and counts the calls made on it, with switches that make it absent
 * or refusing. The counters go up before a switch is looked at, so failed calls count too.
 */
#include "support/FakeKeychain.h"

SecretKey FakeKeychain::readPassword() {
    ++reads;
    if (!available || !stored)
        return {};
    return SecretKey(*stored);
}

Keychain::Result FakeKeychain::writePassword(const SecretKey& password) {
    ++writes;
    // With both switches set, absence wins over refusal.
    if (!available)
        return {Outcome::Unavailable, QStringLiteral("No keychain service")};
    if (refuseWrites)
        return {Outcome::Failed, QStringLiteral("Access denied")};
    stored = QString::fromUtf8(password.data(), password.size());
    return {};
}

Keychain::Result FakeKeychain::deletePassword() {
    ++deletes;
    if (!available)
        return {Outcome::Unavailable, QStringLiteral("No keychain service")};
    if (refuseDeletes)
        return {Outcome::Failed, QStringLiteral("Access denied")};
    stored.reset();
    return {};
}
