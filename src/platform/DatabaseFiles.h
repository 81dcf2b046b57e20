#pragma once

#include <QString>

class SQLiteDatabase;
class SecretKey;

// File-level steps shared by the rewrite (encrypt, decrypt) and the backup of a library.
namespace DatabaseFiles {

// What the first bytes of a file say about it.
enum class Header { Missing, Empty, Plain, Other };
Header readHeader(const QString& path);

// Creates a new, empty file readable by the owner only, from a template ending in "XXXXXX";
// answers its path, or an empty string.
QString createPrivateFile(const QString& pathTemplate);

// The journal files SQLite keeps beside a database.
QStringList sidecars(const QString& databasePath);
// Removes the file and its journals.
void removeWithSidecars(const QString& databasePath);

// Renames over the target in one step and makes the rename durable; false leaves both as they were.
bool replaceFile(const QString& from, const QString& to, QString* why);

// The path with links and "." or ".." resolved, also for a file that does not exist yet.
QString resolvedPath(const QString& path);

// Checks a finished copy of the source's database: the header fits the key (plain without one),
// it opens with the key, and every table holds as many rows as in the source, user_version included.
bool verifyCopy(SQLiteDatabase& source, const QString& copyPath, const SecretKey& key, QString* why);

} // namespace DatabaseFiles
