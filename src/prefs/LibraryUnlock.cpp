/*
 * Tries the stored key first and asks for a password only when that key is absent or does not fit,
 * connecting anew after each key. After a failed connect, encryptionError separates a wrong key
 * from other failures.
 */
#include "prefs/LibraryUnlock.h"

#include "platform/Keychain.h"
#include "platform/SQLiteDatabase.h"

UnlockOutcome unlockLibrary(SQLiteDatabase& library, Keychain& keychain, const std::function<QString()>& askPassword) {
    if (!library.encryptionError())
        return UnlockOutcome::NotEncrypted;

    SecretKey stored = keychain.readPassword();
    if (!stored.isEmpty()) {
        library.setEncryptionKey(std::move(stored));
        if (library.connect())
            return UnlockOutcome::Unlocked;
        // A stored key that no longer fits is no reason to leave the library unreadable.
        if (!library.encryptionError())
            return UnlockOutcome::ConnectionFailed;
    }

    // Asked once at most: a refused entry is reported to the caller.
    library.setEncryptionKey(SecretKey::fromEntry(askPassword()));
    if (library.connect())
        return UnlockOutcome::Unlocked;
    return library.encryptionError() ? UnlockOutcome::WrongPassword : UnlockOutcome::ConnectionFailed;
}
