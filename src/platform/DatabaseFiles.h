#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class SQLiteDatabase;
class SecretKey;
struct sqlite3;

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

// Removes what a killed run of ours left beside the file: the temporary copies named
// ".<name>.<kind>-XXXXXX" that a rewrite ("rewrite") or a backup ("part") makes, and their journals.
// Nothing else in the folder is touched.
void removeLeftovers(const QString& path, const QString& kind);

// Gives the journals beside a writable database the database's own permissions when a read-only
// open left them without write permission, which would stop every later writable open.
void repairSidecarModes(const QString& databasePath);

// Why the file or one of its journals cannot be opened, or its folder (where the journals are made) cannot be
// written, as the system says ("<path>: <reason>"); an empty string when none of these is the trouble.
QString unopenableReason(const QString& databasePath);
// Why nothing can be made in the file's folder ("the folder <folder> cannot be written: <reason>"), or an empty
// string when it can.
QString unwritableFolderReason(const QString& path);

// Renames over the target in one step and makes the rename durable; false leaves both as they were.
bool replaceFile(const QString& from, const QString& to, QString* why);

// The path with links and "." or ".." resolved, also for a file that does not exist yet.
QString resolvedPath(const QString& path);

// What SQLite's integrity check finds wrong with the open database, in SQLite's words (its message for a
// damaged file, then its first finding); an empty string when it finds nothing, and nothing when the check could not
// run for another reason (busy, out of memory, stopped). Reads every page and every index entry, and writes nothing.
// Progress, when given, is told how far the check has come (0 to 1000, from the thread the check runs on) and
// answers false to stop it; stopped then tells that it was.
std::optional<QString> damageFound(sqlite3* connection, const std::function<bool(int permille)>& progress = {},
                                   bool* stopped = nullptr);
// The same with SQLite's quick check: every page of every tree, but no index entry looked up in its table.
std::optional<QString> quickDamageFound(sqlite3* connection);

// The lock file a library keeps beside itself (".<name>.lock"), for the library's path with links resolved.
QString lockFilePath(const QString& resolvedLibrary);
// What the record file (a regular file of the user's, read without following a link) holds; empty when nothing.
QByteArray readRecord(const QString& recordFile);
// Puts the bytes in the existing record file in place of what it held; a missing file, or one that is no regular
// file of the user's, is left alone (false).
bool writeRecord(const QString& recordFile, const QByteArray& record);

// Checks a finished copy of the source's database: the header fits the key (plain without one),
// it opens with the key, and every table holds as many rows as in the source, user_version included.
bool verifyCopy(SQLiteDatabase& source, const QString& copyPath, const SecretKey& key, QString* why);

} // namespace DatabaseFiles
