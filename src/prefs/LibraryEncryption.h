#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Keychain;
class SnippetsDatabase;

struct EncryptionResult {
    // The library file is now encrypted with the key and marked so.
    bool encrypted = false;
    // What the user must be told, in order; empty when all went as asked.
    QStringList messages;
};

// The encryption sheet's OK: the entries are checked, the library is encrypted with the password
// without the white space at either end, and only then is the key stored in the keychain (or a stored
// one removed). A refused keychain change is told; the library stays encrypted all the same.
// The rewrite of the file goes through runRewrite when given (a window runs it behind a progress sheet),
// which answers what the rewrite answered.
using RewriteRunner = std::function<bool(const std::function<bool()>& rewrite)>;
EncryptionResult encryptLibrary(SnippetsDatabase& library, Keychain& keychain, const QString& password,
                                const QString& confirmation, bool keepInKeychain, const RewriteRunner& runRewrite = {});
