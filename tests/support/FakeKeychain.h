#pragma once

#include "platform/Keychain.h"

#include <optional>

// A keychain in memory, for tests of what the program does with the stored key.
class FakeKeychain : public Keychain {
public:
    std::optional<QString> stored;
    bool available = true; // false: as with no keychain service running
    bool refuseWrites = false;
    bool refuseDeletes = false;
    int reads = 0;
    int writes = 0;
    int deletes = 0;

    SecretKey readPassword() override;
    Result writePassword(const SecretKey& password) override;
    Result deletePassword() override;
};
