#include "support/DamagedLibrary.h"

#include "platform/DatabaseFiles.h"
#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlcipher/sqlite3.h>

bool damageTable(SQLiteDatabase& library, const QString& table) {
    qint64 rootPage = 0;
    if (const auto row =
            library.sqlSelect(QStringLiteral("select rootpage from sqlite_master where name = ?"), {table}))
        rootPage = row->eof() ? 0 : row->stringValue(0).toLongLong();
    const qint64 pageSize = library.selectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    const QString file = library.databaseFile();
    // Every page into the file itself, or the log's newer copy of the page would hide the damage.
    const bool settled = library.setMultiUser(false);
    library.close();
    if (!settled || rootPage < 2 || pageSize <= 0)
        return false;
    QFile bytes(file);
    if (!bytes.open(QIODevice::ReadWrite) || !bytes.seek((rootPage - 1) * pageSize))
        return false;
    if (bytes.write(QByteArray(pageSize, '\xA5')) != pageSize)
        return false;
    // Back in WAL mode, as the program keeps its library.
    return bytes.seek(18) && bytes.write("\x02\x02", 2) == 2;
}

bool plantForeignLog(SQLiteDatabase& library) {
    const QString file = library.databaseFile();
    library.close();
    const QString other = file + QStringLiteral(".other");
    DatabaseFiles::removeWithSidecars(other);
    if (!QFile::copy(file, other))
        return false;
    const auto change = [](const QString& path, bool keepLog, const QStringList& statements) {
        SQLiteDatabase copy;
        copy.setDatabaseFile(path);
        if (!copy.connect())
            return false;
        // Closed without a checkpoint, its log stays beside it with every change in it.
        if (keepLog && sqlite3_db_config(copy.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK)
            return false;
        for (const QString& statement : statements) {
            if (!copy.sqlExecute(statement))
                return false;
        }
        return true;
    };
    QStringList added;
    for (int i = 0; i < 10; ++i)
        added << QStringLiteral("insert into snippets(title, snippet) values('other', hex(randomblob(3000)))");
    const bool planted = change(other, true, added) &&
                         change(file, false, {QStringLiteral("delete from snippets"), QStringLiteral("vacuum")}) &&
                         !QFile::exists(file + QStringLiteral("-wal")) &&
                         QFile::copy(other + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
    DatabaseFiles::removeWithSidecars(other);
    return planted;
}

bool plantAnotherLibrarysLog(const QString& libraryFile, const QString& otherFile) {
    const QString log = libraryFile + QStringLiteral("-wal");
    if (QFile::exists(log))
        return false;
    SQLiteDatabase other;
    other.setDatabaseFile(otherFile);
    if (!other.connect() || !other.multiUser())
        return false;
    // Changes that touch the tables' and the indexes' pages, as a few saves and a new snippet or two would.
    for (const char* statement :
         {"update snippets set title = 'changed ' || title where rowid = 2",
          "insert into snippets(title, snippet) values('added', 'added text'), ('added too', 'added text')"}) {
        if (!other.sqlExecute(QString::fromLatin1(statement)))
            return false;
    }
    // Copied while the other library is open: its log still holds those changes, which its file does not.
    const QString otherLog = otherFile + QStringLiteral("-wal");
    return QFileInfo(otherLog).size() > 0 && QFile::copy(otherLog, log);
}
