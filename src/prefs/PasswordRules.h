#pragma once

#include <QString>
#include <optional>

// The encryption sheet's check of its two entries, made on the entries without the white space at
// either end (a password of blanks is empty). Nothing when they are accepted; otherwise the message
// to show. The key is then SecretKey::fromEntry(password).
std::optional<QString> encryptionPasswordProblem(const QString& password, const QString& confirmation);
