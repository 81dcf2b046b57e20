/*
 * Turns a password typed twice into an encrypted library in a fixed order: check the entries,
 * rewrite the library file, mark it, then bring the keychain into line. A failure in either of the
 * first two steps returns early with encrypted still false and the keychain untouched. A keychain
 * failure only adds a message to a result that already says encrypted.
 */
#include "prefs/LibraryEncryption.h"

#include "platform/Keychain.h"
#include "prefs/PasswordRules.h"
#include "store/SnippetsDatabase.h"

EncryptionResult encryptLibrary(SnippetsDatabase& library, Keychain& keychain, const QString& password,
                                const QString& confirmation, bool keepInKeychain, const RewriteRunner& runRewrite) {
    EncryptionResult result;
    if (const auto problem = encryptionPasswordProblem(password, confirmation)) {
        result.messages << *problem;
        return result;
    }
    // Holds references to the caller's arguments, so a runner has to be done with it before it
    // returns.
    const auto rewrite = [&library, &password] {
        return library.encrypt(SecretKey::fromEntry(password));
    };
    if (!(runRewrite ? runRewrite(rewrite) : rewrite())) {
        result.messages << QStringLiteral("Encryption Error\n\nThe library was left as it was: ") +
                               library.errorMessage();
        return result;
    }
    library.isEncripted = true;
    result.encrypted = true;

    if (keepInKeychain) {
        // The key comes from the library, not from the typed text, so the stored one is the key
        // the library now holds.
        const Keychain::Result stored = keychain.writePassword(library.encryptionKey());
        if (!stored.ok())
            result.messages << QStringLiteral("Keychain Error\n\nThe library is encrypted, but the password could "
                                              "not be saved in the System keychain: ") +
                                   stored.message;
    } else {
        // With no keychain service there is no stored password to remove.
        const Keychain::Result removed = keychain.deletePassword();
        if (removed.outcome == Keychain::Outcome::Failed)
            result.messages << QStringLiteral("Keychain Error\n\nThe library is encrypted, but the password "
                                              "saved earlier could not be removed from the System keychain: ") +
                                   removed.message;
    }
    return result;
}
