#include "support/DamagedLibrary.h"

#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"

#include <QFile>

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
