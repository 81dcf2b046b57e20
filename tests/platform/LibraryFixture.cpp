/*
 * Builds a sample library and offers ways to look at it from outside the code under test. create
 * fills the tables over the caller's connection, and dump turns the contents into text that can be
 * compared before and after a rewrite. The file helpers work on bytes and names below a folder,
 * with filesContaining reading what allFiles lists. sqlcipherShell starts a separate program on
 * the file, so a result does not depend on the connection that wrote it.
 */
#include "LibraryFixture.h"

#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SQLitePreparedStatement.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace LibraryFixture {

// The ASSERT macros return from this function only, so a caller that must not go on with a
// half-built library has to check for the failure itself.
void create(SQLiteDatabase& db, const QString& path, int snippets) {
    db.setDatabaseFile(path);
    ASSERT_TRUE(db.createDatabaseFile()) << db.errorMessage().toStdString();
    // The page size has to come before the first table: SQLite fixes it when the database is first
    // written, and does not change it once write-ahead logging is on.
    ASSERT_TRUE(db.sqlExecute(QStringLiteral("PRAGMA page_size = 16384")));
    ASSERT_TRUE(db.setMultiUser(true));
    ASSERT_TRUE(db.sqlExecute(QStringLiteral(
        "PRAGMA cache_size = 20000;"
        "create table snippets(rowid integer primary key, title text, snippet text, styledtext text, type integer,"
        " date text, modificationdate text, uuid text);"
        "create table tags(rowid integer primary key, tag text, uuid text);"
        "create table tagsforsnippet(snippetid integer, tagid integer);"
        "create index tagsforsnippet_snippet on tagsforsnippet(snippetid);"
        "create table Preferences(font text, fontsize integer, textColor text, idle text);"
        "create table searchs(rowid integer primary key, title text, search text, replace text, caseSensitive"
        " integer, grep integer, uuid text);"
        "create table emptyTable(x);"
        "insert into Preferences values('system', 12, '000000', '5');"
        "insert into tags(tag, uuid) values('Recipe', 'A'), ('work', 'B');"
        "insert into searchs(title, search, replace, caseSensitive, grep) values('s', 'find', 'repl', 1, 0);"
        "PRAGMA user_version = 3;")));
    // One transaction around the loop, so that the inserts are committed together and not one by
    // one.
    ASSERT_TRUE(db.sqlExecute(QStringLiteral("BEGIN")));
    auto insert = db.prepare(
        QStringLiteral("insert into snippets(title, snippet, type, date, modificationdate) values(?, ?, 0, ?, ?)"));
    auto link = db.prepare(QStringLiteral("insert into tagsforsnippet values(?, ?)"));
    ASSERT_TRUE(insert && link);
    for (int i = 1; i <= snippets; ++i) {
        insert->bind(0, QStringLiteral("Title %1 – Grüße").arg(i));
        // Long enough to reach overflow pages.
        insert->bind(1,
                     QString::fromLatin1(marker) + QStringLiteral(" %1 ").arg(i) + QString(i * 97, QLatin1Char('x')));
        insert->bind(2, QStringLiteral("2016-03-01 18:05:09"));
        insert->bind(3, QStringLiteral("2016-03-02 10:00:00"));
        ASSERT_TRUE(insert->sqlExecute()) << db.errorMessage().toStdString();
        link->bind(0, QString::number(i));
        // Alternates between the two tags inserted above, which have the rowids 1 and 2: snippet 1
        // gets tag 2, snippet 2 gets tag 1.
        link->bind(1, QString::number(1 + i % 2));
        ASSERT_TRUE(link->sqlExecute());
    }
    ASSERT_TRUE(db.sqlExecute(QStringLiteral("COMMIT")));
}

// Rows come in the order SQLite returns them, with no sorting, so two dumps are equal only if that
// order is the same too.
QMap<QString, QStringList> dump(SQLiteDatabase& db) {
    QMap<QString, QStringList> tables;
    QStringList names;
    // A query that fails gives a null result and the loop is passed over, so a database that
    // cannot be read yields a dump without tables, not a crash.
    auto list = db.sqlSelect(QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
    for (; list && !list->eof(); list->moveNext())
        names << list->stringValue(0);
    for (const QString& name : names) {
        QStringList rows;
        auto records = db.sqlSelect(QStringLiteral("select * from \"%1\"").arg(name));
        for (; records && !records->eof(); records->moveNext()) {
            QStringList fields;
            for (int c = 0; c < records->columnCount(); ++c)
                fields << records->stringValue(c);
            rows << fields.join(QLatin1Char('|'));
        }
        // A table without rows is entered with an empty list. The loss of emptyTable would
        // therefore show as a missing key.
        tables.insert(name, rows);
    }
    tables.insert(QStringLiteral("user_version"), {db.selectValue(QStringLiteral("PRAGMA user_version"))});
    return tables;
}

QStringList allFiles(const QString& folder) {
    QStringList files;
    // Hidden and System bring in dot files and entries such as broken links, which a plain listing
    // leaves out. Links to folders are not entered.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, and callers compare the list as a whole.
    files.sort();
    return files;
}

QStringList filesContaining(const QString& folder, const QByteArray& text) {
    QStringList hits;
    for (const QString& name : allFiles(folder)) {
        QFile file(QDir(folder).filePath(name));
        // A file that cannot be opened counts as not containing the text.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            hits << name;
    }
    return hits;
}

ShellResult sqlcipherShell(const QString& path, const QString& key, const QString& sql) {
    QStringList arguments;
    if (!key.isEmpty()) {
        QString quoted = key;
        // Doubling the quote keeps it inside the SQL string: pa'ss becomes pa''ss.
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        // Our files are in SQLCipher 3 format: a 4.x shell needs to be told, a 3.x shell ignores the pragma.
        // A 4.x shell answers "ok" to the key, which is no output of the statements.
        for (const QString& command :
             {QStringLiteral(".output /dev/null"), QStringLiteral("PRAGMA key = '%1'").arg(quoted),
              QStringLiteral("PRAGMA cipher_compatibility = 3"), QStringLiteral(".output stdout")})
            arguments << QStringLiteral("-cmd") << command;
    }
    // Options must stand before these two. The shell takes the first plain argument as the
    // database and the next as the SQL to run, after the -cmd commands.
    arguments << path << sql;
    QProcess shell;
    // With nothing to read from standard input the shell cannot stop and wait for someone to type.
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("sqlcipher"), arguments);
    ShellResult result;
    // This also covers a shell that could not be started. The caller then gets exit code -1 and
    // empty texts, and a process still running is killed when the QProcess is destroyed.
    if (!shell.waitForFinished(30000))
        return result;
    // The exit code means nothing after a crash, so -1 stands for it.
    result.exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    result.output = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    result.errors = QString::fromUtf8(shell.readAllStandardError()).trimmed();
    return result;
}

// The mask keeps the set-id and sticky bits as well, so a result of 0600 says that those are clear
// too. A link is followed to its file, and -1 means that nothing could be read there.
int mode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace LibraryFixture
