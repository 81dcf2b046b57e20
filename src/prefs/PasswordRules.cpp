/*
 * Compares the two entries after trimming, so "secret " matches "secret", and reports an empty
 * password before it looks at the confirmation.
 */
#include "prefs/PasswordRules.h"

std::optional<QString> encryptionPasswordProblem(const QString& password, const QString& confirmation) {
    const QString entered = password.trimmed();
    if (entered.isEmpty())
        return QStringLiteral("Password field is empty\n\nThe Password field cannot be left blank.");
    if (entered != confirmation.trimmed())
        return QStringLiteral("Please, type the same password in both textfields.");
    return std::nullopt;
}
