#pragma once

#include <QString>

// Whether a library file that SQLite refused as "not a database" is an encrypted one: it is not empty
// and does not start with the plain SQLite header. A damaged plain file is not taken for encrypted.
bool looksEncrypted(const QString& path);
