#pragma once

#include <QString>
#include <functional>

class Keychain;
class SQLiteDatabase;

enum class UnlockOutcome {
    NotEncrypted,     // the connection did not fail for want of a key; nothing was done
    Unlocked,         // connected with the key from the keychain or the prompt
    WrongPassword,    // the typed password does not open the library: the program ends
    ConnectionFailed, // keyed, but the connection failed for another reason (its error state says which)
};

// The open step's part for an encrypted library, run right after the library's first connect():
// the key comes from the keychain, or, when the keychain has none or one that no longer opens the
// library, from one password prompt (its entry without the white space at either end). Any outcome
// but NotEncrypted means the library is encrypted.
UnlockOutcome unlockLibrary(SQLiteDatabase& library, Keychain& keychain, const std::function<QString()>& askPassword);
