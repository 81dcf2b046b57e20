#pragma once

#include "platform/SecretKey.h"

#include <QString>

// The program's one item in the user's keychain: the library key. Every call returns when the
// keychain has answered.
class Keychain {
public:
    enum class Outcome {
        Done,
        Unavailable, // no keychain service to ask
        Failed,      // the keychain answered with a refusal
    };
    struct Result {
        Outcome outcome = Outcome::Done;
        QString message;
        bool ok() const { return outcome == Outcome::Done; }
    };

    virtual ~Keychain() = default;
    // The stored key; empty when there is none, no keychain, or the lookup failed for any reason.
    virtual SecretKey readPassword() = 0;
    // Stores the key, replacing a stored one.
    virtual Result writePassword(const SecretKey& password) = 0;
    // Removes the stored key; removing a key that is not there is no failure.
    virtual Result deletePassword() = 0;
};
