#include "store/SnippetsDatabase.h"

#include "platform/DatabaseFiles.h"
#include "platform/PrivateFolder.h"
#include "platform/RecordSet.h"
#include "platform/SQLiteBackup.h"
#include "platform/SQLitePreparedStatement.h"
#include "platform/SQLiteTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const schemaStatements[] = {
    "create table snippets(rowid integer primary key, title text, snippet text, styledtext text, date default "
    "current_timestamp, modificationdate default current_timestamp, UUID text, type integer default 0)",
    "create table tags(rowid integer primary key, tag text)",
    "create table tagsforsnippet(snippetid integer, tagid integer)",
    "create table watchedFolders(rowid integer primary key, title text, path text, lastObserved integer, period "
    "integer)",
    "create table textexpansion(rowid integer primary key, title text, shortcut text, textExpanded "
    "text,cursorposition integer,UUID text)",
    "Create table searchs(rowid integer primary key, title text, search text, replace text, casesensitive bool, grep "
    "bool, UUID text)",
    "Create table shellRuns(rowid integer primary key, title text, shellrun text, UUID text)",
    "Create table Preferences(font text default 'System', fontSize integer default '12', textColor text default "
    "'000000', filter integer default 0, tags integer default 1, mainwindow text default '', findreplace text default "
    "'', tageditor text default '', textexpander text default '')",
};

// Preference keys are column names written into SQL text, so only the program's own keys may get there.
const char* const preferenceKeys[] = {"font",       "fontsize",    "textColor",         "filter",       "tags",
                                      "mainWindow", "findreplace", "tageditor",         "textExpander", "savechanges",
                                      "idle",       "htmlviewer",  "markdowncheatsheet"};

std::optional<QString> preferenceColumn(const QString& key) {
    for (const QChar c : key) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return std::nullopt;
    }
    for (const char* known : preferenceKeys) {
        // A column added by a write is named as the caller spelled the key.
        if (key.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QLatin1Char('[') + key + QLatin1Char(']');
    }
    return std::nullopt;
}

// What the path is when it is not a regular file (links followed), in words; empty for a regular file or
// nothing at all.
QString notARegularFile(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

void removeLibraryFiles(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

SnippetsDatabase::SnippetsDatabase(const QString& libraryFile) {
    setDatabaseFile(libraryFile);
    // SQLite would read a device or wait on a pipe as if it were the library, and make its journals beside it.
    if (const QString kind = notARegularFile(libraryFile); !kind.isEmpty()) {
        setError(SQLITE_CANTOPEN,
                 QStringLiteral("%1 is %2, not a library file").arg(QDir::toNativeSeparators(libraryFile), kind));
        return;
    }
    // What a run killed during an encrypt or decrypt left (a plain copy, maybe), and journals that a
    // read-only open left unwritable, go before they can do harm.
    DatabaseFiles::removeLeftovers(libraryFile, QStringLiteral("rewrite"));
    // So do the partial copies of backups killed midway, in whatever folder they were going to.
    SQLiteBackup::removeLeftovers(libraryFile);
    // So do the pages a run killed during an export left for its converter.
    PrivateFolder::WorkFolder::removeLeftovers(QStringLiteral("export"));
    DatabaseFiles::repairSidecarModes(DatabaseFiles::resolvedPath(libraryFile));
    setLogRecord(DatabaseFiles::lockFilePath(DatabaseFiles::resolvedPath(libraryFile)));
    if (!connect())
        return; // the error state is left for the caller to report
    // A library whose first start stopped before its tables were made gets them now; one with tables is never altered.
    if (!hasTables() && createSchema())
        ensureIndexes();
}

bool SnippetsDatabase::connected() {
    // An empty file still takes its page size, which the first write would fix.
    if (!hasTables())
        return true;
    // Another program's database is left exactly as it is: no log mode, no index, no table of ours.
    if (!hasOurTables()) {
        setError(SQLITE_CANTOPEN,
                 QStringLiteral("%1 is not a Verbatix library").arg(QDir::toNativeSeparators(databaseFile())));
        return false;
    }
    // A backup or rewrite killed midway leaves the file out of WAL mode.
    setMultiUser(true);
    boundPageCache();
    ensureIndexes();
    return true;
}

void SnippetsDatabase::boundPageCache() {
    // Bounded in bytes: a count of pages would mean 16 KB pages on a plain library and 1 KB ones on an encrypted one.
    sqlExecute(QStringLiteral("PRAGMA cache_size = -%1").arg(pageCacheKibibytes));
}

bool SnippetsDatabase::hasTables() {
    return selectValue(QStringLiteral("select count(*) from sqlite_master where type='table'")) != QLatin1String("0");
}

bool SnippetsDatabase::hasOurTables() {
    // The tables no library of ours was ever made without.
    return selectValue(QStringLiteral("select count(*) from sqlite_master where type='table' and lower(name) in "
                                      "('snippets', 'tags', 'tagsforsnippet', 'preferences')")) == QLatin1String("4");
}

SnippetsDatabase::SnippetsDatabase(const QString& folderName, const QString& fileName) {
    const QString file = libraryPath(folderName, fileName);
    setDatabaseFile(file);
    if (file.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("There is no folder for application data"));
        return;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!makeLibraryFolder(folder)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    setLogRecord(DatabaseFiles::lockFilePath(DatabaseFiles::resolvedPath(file)));
    // A file that could not be made here was made by someone else (another start, say): it stays.
    if (!createDatabaseFile())
        return;
    // Set before the first write, so the journal files SQLite makes next get the same mode.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    if (!createSchema()) {
        // Nothing half-made stays behind: the next start tries again from scratch.
        const int code = errorCode();
        const QString message = errorMessage();
        close();
        removeLibraryFiles(file);
        setError(code, message);
        return;
    }
    ensureIndexes();
}

SnippetsDatabase::~SnippetsDatabase() = default;

QString SnippetsDatabase::libraryPath(const QString& folderName, const QString& fileName) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(QDir(data).filePath(folderName)).filePath(fileName);
}

bool SnippetsDatabase::makeLibraryFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) {
        // The library may hold private text: a folder of the user's that others can enter is closed to them. What
        // the user may do there stays as it was (a read-only folder stays read-only).
        struct stat made {};
        const QByteArray name = QFile::encodeName(folder);
        if (::stat(name.constData(), &made) == 0 && made.st_uid == ::geteuid() && (made.st_mode & 077) != 0)
            ::chmod(name.constData(), made.st_mode & S_IRWXU);
        return true;
    }
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // The library may hold private text: only its owner gets in.
    return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool SnippetsDatabase::createSchema() {
    // The page size only takes effect before anything is written; WAL cannot change inside a transaction.
    bool ok = sqlExecute(QStringLiteral("pragma page_size = 16384"));
    if (ok) {
        boundPageCache();
        ok = !error();
    }
    if (ok) {
        setMultiUser(true);
        ok = !error();
    }
    if (ok) {
        SQLiteTransaction transaction(*this);
        ok = transaction.isActive();
        for (const char* statement : schemaStatements) {
            if (!ok)
                break;
            ok = sqlExecute(QString::fromLatin1(statement));
        }
        ok = ok && transaction.commit();
    }
    if (!ok)
        m_creationError = QStringLiteral("Error creating database table") + errorMessage();
    return ok;
}

void SnippetsDatabase::ensureIndexes() {
    // Without the first two every load and save of one snippet reads all the tag links. The other two hold what the
    // list and the title, date and tag searches read, so these never read the snippets' texts (on an encrypted
    // library the dates lie behind the text). A library that cannot be written (read-only, say) is read without
    // them; nothing reports that, and the searches answer the same.
    for (const char* statement :
         {"create index if not exists tagsforsnippet_snippetid on tagsforsnippet(snippetid)",
          "create index if not exists tagsforsnippet_tagid on tagsforsnippet(tagid)",
          "create index if not exists snippets_rowid on snippets(rowid, title, modificationdate, date)",
          "create index if not exists snippets_modificationdate on snippets(modificationdate, date, title)"})
        sqlExecute(QString::fromLatin1(statement));
    clearError();
}

void SnippetsDatabase::registerPreferences() {
    const auto rows = sqlSelect(QStringLiteral("Select * from preferences where rowid=1"));
    if (!rows || rows->eof())
        sqlExecute(QStringLiteral("insert into preferences(font,fontsize,filter,tags) values('system',12,0,1)"));
}

QString SnippetsDatabase::getPreferenceFor(const QString& key) {
    const auto column = preferenceColumn(key);
    if (!column)
        return {};
    const auto rows = sqlSelect(QStringLiteral("select ") + *column + QStringLiteral(" from preferences"));
    if (!rows || rows->eof())
        return {};
    return rows->stringValue(0);
}

bool SnippetsDatabase::setPreferenceFor(const QString& key, const QString& value) {
    const auto column = preferenceColumn(key);
    if (!column)
        return false;
    // A value written before the main window made the row would otherwise go nowhere.
    registerPreferences();
    const auto update = [&] {
        const auto statement = prepare(QStringLiteral("update preferences set ") + *column + QStringLiteral("=?"));
        if (!statement)
            return false;
        statement->bind(0, value);
        return statement->sqlExecute() && changes() > 0;
    };
    if (update())
        return true;
    // A key written for the first time becomes a new column.
    return sqlExecute(QStringLiteral("alter table preferences add column ") + *column + QStringLiteral(" text")) &&
           update();
}
