#pragma once

#include "support/TempFolder.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SQLiteDatabase;

// A small library shaped like the real one (several tables, an index, a user_version, WAL), whose
// snippet texts carry a marker that must never be readable in an encrypted file.
namespace LibraryFixture {

inline const QByteArray marker = "plaintext-marker-7f3c";

// Creates the library at path and leaves the connection open on it.
void create(SQLiteDatabase& db, const QString& path, int snippets = 40);

// Every row of every table (and user_version), as text, for comparing two files.
QMap<QString, QStringList> dump(SQLiteDatabase& db);

// The files under the folder (recursively) whose bytes contain the text.
QStringList filesContaining(const QString& folder, const QByteArray& text);
// Every file under the folder, relative to it.
QStringList allFiles(const QString& folder);

struct ShellResult {
    int exitCode = -1;
    QString output;
    QString errors;
};
// Runs the sqlcipher shell (3.x or 4.x) on the file, keyed first when a key is given, in SQLCipher 3 format.
ShellResult sqlcipherShell(const QString& path, const QString& key, const QString& sql);

// Owner-only permission bits of a file, as an octal number (0600).
int mode(const QString& path);

} // namespace LibraryFixture
