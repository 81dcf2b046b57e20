/*
 * Handles an SQLite database as files on disk: its sidecars, temporary copies, lock and record
 * files, and the checks that it can be opened, is undamaged or was copied completely. The list
 * from sidecars drives removal, mode repair and the search for a reason why opening fails, while
 * resolvedPath makes the leftover and folder checks look beside the real file and not beside a
 * link to it. Both damage checks run through checkFindings, which borrows the caller's connection
 * and puts its settings back. Failures come back as return values, some with a text for the user,
 * and no state is kept between calls.
 */
#include "platform/DatabaseFiles.h"

#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SecretKey.h"
#include "platform/SqliteHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseFiles {

namespace {

// The flags let one function serve files and, with O_DIRECTORY, folders, whose sync makes a rename
// inside them durable.
bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A table name cannot be bound as a parameter, so it goes into the SQL text with its quotes
// doubled: a"b becomes "a""b".
QString quotedIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Sorted, so that the lists of two databases can be compared directly. A failed query gives an
// empty list too, and the caller tells the two apart by the database's error.
QStringList tableNames(SQLiteDatabase& db) {
    QStringList names;
    auto rows = db.sqlSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (; rows && !rows->eof(); rows->moveNext())
        names << rows->stringValue(0);
    return names;
}

} // namespace

// Closing the file drops the locks this process holds on it, so this is for databases the process
// does not have open. Missing also stands for a file that cannot be opened, and Other for content
// of one byte or more that is not the plain header.
Header readHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Header::Missing;
    const QByteArray head = file.read(16);
    if (head.isEmpty())
        return Header::Empty;
    // The size is given because the header's sixteenth byte is a NUL, which a plain C string would
    // lose.
    static const QByteArray plain("SQLite format 3\0", 16);
    return head == plain ? Header::Plain : Header::Other;
}

// The template must end in "XXXXXX", which mkostemp overwrites in place with the unique part. The
// empty file stays on disk for the caller to fill and remove; an empty result means none was made.
QString createPrivateFile(const QString& pathTemplate) {
    QByteArray name = QFile::encodeName(pathTemplate);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(name);
}

QStringList sidecars(const QString& databasePath) {
    return {databasePath + QStringLiteral("-journal"), databasePath + QStringLiteral("-wal"),
            databasePath + QStringLiteral("-shm")};
}

// With the database removed first, a kill midway leaves stray sidecars and not a database without
// the journal it may need to recover.
void removeWithSidecars(const QString& databasePath) {
    QFile::remove(databasePath);
    for (const QString& path : sidecars(databasePath))
        QFile::remove(path);
}

// For notes.db and the kind "copy" the prefix is ".notes.db.copy-". The name
// ".notes.db.copy-a1B2c3-wal" loses "-wal", leaves the six characters "a1B2c3" and is removed;
// ".notes.db.copy-a1B2c3x" leaves seven and stays.
void removeLeftovers(const QString& path, const QString& kind) {
    const QFileInfo file(resolvedPath(path));
    const QString prefix = QLatin1Char('.') + file.fileName() + QLatin1Char('.') + kind + QLatin1Char('-');
    const QDir folder = file.dir();
    // Hidden is needed because the names begin with a dot. The prefix is compared as text, since
    // in a name filter a "[" or "*" in the library's name would act as a wildcard.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(prefix))
            continue;
        QString copy = name;
        // An empty database path turns the list into the bare suffixes.
        for (const QString& sidecar : sidecars(QString())) {
            if (copy.endsWith(sidecar)) {
                copy.chop(sidecar.size());
                break;
            }
        }
        // mkostemp's six letters or digits, exactly.
        const QStringView unique = QStringView(copy).mid(prefix.size());
        if (unique.size() != 6 || !std::all_of(unique.begin(), unique.end(), [](QChar c) {
                return c.isDigit() || (c.unicode() < 128 && c.isLetter());
            }))
            continue;
        const QFileInfo leftover(folder.filePath(name));
        // isFile follows links, so links have to be ruled out separately.
        if (leftover.isFile() && !leftover.isSymLink())
            QFile::remove(leftover.filePath());
    }
}

// A sidecar its owner cannot write takes over the database's permission bits: beside a database of
// mode 0640, a 0440 sidecar becomes 0640. If the database itself is not writable, the sidecars
// stay as they are.
void repairSidecarModes(const QString& databasePath) {
    struct stat database {};
    if (::stat(QFile::encodeName(databasePath).constData(), &database) != 0 ||
        ::access(QFile::encodeName(databasePath).constData(), W_OK) != 0)
        return;
    for (const QString& path : sidecars(databasePath)) {
        const QByteArray name = QFile::encodeName(path);
        struct stat sidecar {};
        // lstat keeps a link at the sidecar's name from passing for the regular file it leads to.
        if (::lstat(name.constData(), &sidecar) != 0 || !S_ISREG(sidecar.st_mode) || sidecar.st_uid != ::geteuid())
            continue;
        if ((sidecar.st_mode & S_IWUSR) == 0)
            ::chmod(name.constData(), database.st_mode & 0777);
    }
}

// Gives the first obstacle found, or an empty text. Sidecars count only when they exist, whereas a
// missing database is itself an obstacle.
QString unopenableReason(const QString& databasePath) {
    QStringList paths{databasePath};
    for (const QString& path : sidecars(databasePath)) {
        if (QFileInfo::exists(path))
            paths << path;
    }
    // Asked without opening: closing any descriptor of a file drops every lock this process holds on it,
    // the locks of the library's open connections included.
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        int failure = ::stat(name.constData(), &info) != 0 ? errno : 0;
        if (!failure && S_ISDIR(info.st_mode))
            failure = EISDIR;
        if (!failure && ::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) != 0) {
            failure = errno;
            // A read-only library still opens.
            if (failure == EACCES && path == databasePath &&
                ::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) == 0)
                failure = 0;
        }
        if (failure)
            return QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(failure));
    }
    // Last comes the folder, because SQLite creates its journals beside the database and can fail
    // there although the file itself is accessible.
    return unwritableFolderReason(databasePath);
}

QString unwritableFolderReason(const QString& path) {
    // By the rights this thread has (AT_EACCESS), not those of the real user, as the files will be made.
    const QString folder = QFileInfo(resolvedPath(path)).absolutePath();
    // Creating a name in a folder takes both write and search permission.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("the folder %1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// The content is synced before the rename, or a power loss could leave the new name on a file with
// missing data; the folder is synced after it so that the rename itself lasts. Both paths must be
// on one file system. A link at the target name is itself replaced, not the file it leads to.
bool replaceFile(const QString& from, const QString& to, QString* why) {
    syncPath(from, O_RDONLY);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    syncPath(QFileInfo(to).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

// canonicalFilePath is empty for a file that does not exist, so then only the folder is resolved:
// with /link leading to /data, /link/new.db becomes /data/new.db. If the folder is missing too,
// the absolute path is returned unresolved.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

namespace {
// Lives on the stack of checkFindings, which must take the handler off the connection before this
// goes away.
struct CheckProgress {
    const std::function<bool(int)>* progress;
    sqlite3* connection;
    qint64 pages = 0;
    // The pages the connection had read before.
    qint64 readBefore = 0;
    // Tells a stop asked for by the callback from a check that failed by itself.
    bool stopped = false;
};

// The counter runs for the connection's whole life and is not reset here, so callers work with
// differences.
qint64 pagesRead(sqlite3* connection) {
    int misses = 0;
    int highest = 0;
    sqlite3_db_status(connection, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
    return misses;
}

// The pages read so far against the file's pages. The check walks every page once, then looks each row up in its
// indexes, which reads pages again where the file is larger than the cache: the walk fills most of the bar, and what
// is read after it goes on filling the rest without ever reaching its end.
int checkProgress(void* context) {
    auto* check = static_cast<CheckProgress*>(context);
    const qint64 read = pagesRead(check->connection) - check->readBefore;
    const qint64 pages = check->pages;
    int permille = 0;
    // In a file of 1000 pages, 500 pages read give 350, 1000 give 700 and 2000 give 700 + 299 *
    // 1000 / 2000 = 849. The second part stays below 299, so the result stays below 999.
    if (pages > 0 && read <= pages)
        permille = int(read * 700 / pages);
    else if (pages > 0)
        permille = 700 + int(299 * (read - pages) / read);
    // A nonzero return makes SQLite interrupt the running statement.
    if ((*check->progress)(permille))
        return 0;
    check->stopped = true;
    return 1;
}

// What SQLite's check (its PRAGMA) finds; see damageFound.
std::optional<QString> checkFindings(sqlite3* connection, const char* check,
                                     const std::function<bool(int permille)>& progress, bool* stopped) {
    if (stopped)
        *stopped = false;
    // The check reads each index beside its table, and with SQLite's small default cache it would read the same pages
    // again and again. The connection's own cache size comes back afterwards.
    qint64 cacheBefore = 0;
    {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(connection, "PRAGMA cache_size", -1, &raw, nullptr);
        const SqliteStatementHandle statement(raw);
        if (raw && sqlite3_step(raw) == SQLITE_ROW)
            cacheBefore = sqlite3_column_int64(raw, 0);
    }
    // A negative size is in KiB, whatever the page size: 65536 KiB are 64 MiB.
    sqlite3_exec(connection, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    const auto restoreCache = qScopeGuard([&] {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(cacheBefore);
        sqlite3_exec(connection, restore.constData(), nullptr, nullptr, nullptr);
    });
    CheckProgress checked{&progress, connection};
    if (progress) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(connection, "PRAGMA page_count", -1, &count, nullptr);
        const SqliteStatementHandle counting(count);
        if (count && sqlite3_step(count) == SQLITE_ROW)
            checked.pages = sqlite3_column_int64(count, 0);
        // Taken last, so that reads made for the page count are not counted as progress.
        checked.readBefore = pagesRead(connection);
        // Counted in pages while the trees are walked, in steps of the engine while the rows are matched to the
        // indexes.
        sqlite3_progress_handler(connection, 100, checkProgress, &checked);
    }
    // Guards run in reverse order: the statement is finalized, then the handler goes, and only
    // then is the cache size restored, out of the callback's reach.
    const auto noProgress = qScopeGuard([&] {
        if (progress)
            sqlite3_progress_handler(connection, 0, nullptr, nullptr);
    });
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(connection, check, -1, &raw, nullptr);
    const SqliteStatementHandle statement(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    // Looked at before the result code, because a stopped check also ends without a row and would
    // otherwise pass for a failure.
    if (checked.stopped) {
        if (stopped)
            *stopped = true;
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        const int extended = sqlite3_extended_errcode(connection);
        // The low byte is the primary code: SQLITE_CORRUPT_INDEX, 779, gives 11, SQLITE_CORRUPT.
        // Of the I/O errors only failed and short reads count as damage; after other errors, such
        // as a busy database, the check has no answer.
        const bool damage = (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB ||
                            extended == SQLITE_IOERR_READ || extended == SQLITE_IOERR_SHORT_READ;
        if (!damage)
            return std::nullopt;
        return QString::fromUtf8(sqlite3_errmsg(connection));
    }
    QString finding = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    if (finding == QLatin1String("ok"))
        return QString();
    // The first finding comes after a line naming the schema ("*** in database main ***"), which says nothing here.
    if (finding.startsWith(QLatin1String("*** ")) && finding.contains(QLatin1Char('\n')))
        finding = finding.section(QLatin1Char('\n'), 1);
    return QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)) + QStringLiteral(": ") + finding;
}
} // namespace

// No value means the check was stopped or could not be made, an empty text that it found nothing,
// and any other text describes the damage. The argument 1 ends the check at its first finding.
std::optional<QString> damageFound(sqlite3* connection, const std::function<bool(int permille)>& progress,
                                   bool* stopped) {
    return checkFindings(connection, "PRAGMA integrity_check(1)", progress, stopped);
}

// quick_check does not match the rows to their indexes, so it is faster but misses an index that
// disagrees with its table.
std::optional<QString> quickDamageFound(sqlite3* connection) {
    return checkFindings(connection, "PRAGMA quick_check(1)", {}, nullptr);
}

// /data/notes.db gives /data/.notes.db.lock. The path must be resolved already, or a link and its
// target would get two different locks.
QString lockFilePath(const QString& resolvedLibrary) {
    const QFileInfo library(resolvedLibrary);
    return QDir(library.absolutePath()).filePath(QLatin1Char('.') + library.fileName() + QStringLiteral(".lock"));
}

namespace {
// The record file opened without following a link, when it is a regular file of the user's; -1 otherwise.
int openRecord(const QString& recordFile, int flags) {
    // O_NONBLOCK keeps the opening from hanging on a named pipe, which the type check below then
    // turns away.
    const int file = ::open(QFile::encodeName(recordFile).constData(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0)
        return -1;
    struct stat info {};
    // Asked of the descriptor and not of the path, so the file checked is the one that is read or
    // written.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(file);
        return -1;
    }
    return file;
}
} // namespace

// At most the first 256 bytes count. A missing, refused, unreadable or empty file gives an empty
// record.
QByteArray readRecord(const QString& recordFile) {
    const int file = openRecord(recordFile, O_RDONLY);
    if (file < 0)
        return {};
    QByteArray record(256, Qt::Uninitialized);
    const ssize_t read = ::pread(file, record.data(), record.size(), 0);
    ::close(file);
    return read > 0 ? record.left(read) : QByteArray();
}

// The file must exist, since O_CREAT is not passed. When 30 bytes replace 40, the write covers the
// first 30 and the truncation drops the last 10; a short write counts as failure.
bool writeRecord(const QString& recordFile, const QByteArray& record) {
    const int file = openRecord(recordFile, O_WRONLY);
    if (file < 0)
        return false;
    // Cut after the write: a record half written by a kill matches nothing.
    const bool written =
        ::pwrite(file, record.constData(), record.size(), 0) == record.size() && ::ftruncate(file, record.size()) == 0;
    ::close(file);
    return written;
}

// Goes from the cheapest check to the dearest and stops at the first difference, which goes into
// *why. Rows are counted, not compared, and the counts are taken table by table, so the source
// must not change meanwhile.
bool verifyCopy(SQLiteDatabase& source, const QString& copyPath, const SecretKey& key, QString* why) {
    const Header header = readHeader(copyPath);
    // A missing or empty copy fails with and without a key.
    if (key.isEmpty() ? header != Header::Plain : header != Header::Other) {
        *why = key.isEmpty() ? QStringLiteral("The copy is not a plain database")
                             : QStringLiteral("The copy is not encrypted");
        return false;
    }
    SQLiteDatabase copy;
    copy.setDatabaseFile(copyPath);
    copy.setEncryptionKey(key.copy());
    if (!copy.connect()) {
        *why = QStringLiteral("The copy does not open: ") + copy.errorMessage();
        return false;
    }
    const QStringList tables = tableNames(source);
    if (source.error() || tableNames(copy) != tables) {
        *why = QStringLiteral("The copy does not hold the same tables");
        return false;
    }
    const QString version = QStringLiteral("PRAGMA user_version");
    if (copy.selectValue(version) != source.selectValue(version)) {
        *why = QStringLiteral("The copy has another user_version");
        return false;
    }
    for (const QString& table : tables) {
        const QString count = QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(table);
        const QString expected = source.selectValue(count);
        // Errors are checked on both sides because two failed queries could give equal answers.
        if (source.error() || copy.selectValue(count) != expected || copy.error()) {
            *why = QStringLiteral("The copy's table %1 does not hold the same rows").arg(table);
            return false;
        }
    }
    return true;
}

} // namespace DatabaseFiles
