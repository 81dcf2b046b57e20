#include "platform/RecordSet.h"
#include "store/SnippetsDatabase.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "support/TempLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// What SQLite keeps of the schema, in the order the tables were made: it upper-cases the first two words.
const std::pair<const char*, const char*> expectedSchema[] = {
    {"snippets", "CREATE TABLE snippets(rowid integer primary key, title text, snippet text, styledtext text, date "
                 "default current_timestamp, modificationdate default current_timestamp, UUID text, type integer "
                 "default 0)"},
    {"tags", "CREATE TABLE tags(rowid integer primary key, tag text)"},
    {"tagsforsnippet", "CREATE TABLE tagsforsnippet(snippetid integer, tagid integer)"},
    {"watchedFolders", "CREATE TABLE watchedFolders(rowid integer primary key, title text, path text, lastObserved "
                       "integer, period integer)"},
    {"textexpansion", "CREATE TABLE textexpansion(rowid integer primary key, title text, shortcut text, textExpanded "
                      "text,cursorposition integer,UUID text)"},
    {"searchs", "CREATE TABLE searchs(rowid integer primary key, title text, search text, replace text, "
                "casesensitive bool, grep bool, UUID text)"},
    {"shellRuns", "CREATE TABLE shellRuns(rowid integer primary key, title text, shellrun text, UUID text)"},
    {"Preferences", "CREATE TABLE Preferences(font text default 'System', fontSize integer default '12', textColor "
                    "text default '000000', filter integer default 0, tags integer default 1, mainwindow text default "
                    "'', findreplace text default '', tageditor text default '', textexpander text default '')"},
};

// Reads the create statements back from SQLite's own catalogue, tables only. A query that gives no
// record set ends in an empty list, which the callers then see as a difference.
QList<std::pair<QString, QString>> storedSchema(SnippetsDatabase& db) {
    QList<std::pair<QString, QString>> tables;
    const auto rows =
        db.sqlSelect(QStringLiteral("select name, sql from sqlite_master where type='table' order by rowid"));
    for (; rows && !rows->eof(); rows->moveNext())
        tables.append({rows->field(QStringLiteral("name")), rows->field(QStringLiteral("sql"))});
    return tables;
}

void expectNewLibrarySchema(SnippetsDatabase& db) {
    const auto tables = storedSchema(db);
    // This has to end the function on a mismatch: the loop goes by the number of stored tables and
    // would read past expectedSchema if there were more.
    ASSERT_EQ(tables.size(), qsizetype(std::size(expectedSchema)));
    for (qsizetype i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i].first, QLatin1String(expectedSchema[i].first));
        EXPECT_EQ(tables[i].second, QLatin1String(expectedSchema[i].second));
    }
}

// One entry for each index as name, colon and statement, sorted by name and joined with a bar,
// which is the form that storedIndexes answers.
const QString storeIndexes = QStringLiteral(
    "snippets_modificationdate: CREATE INDEX snippets_modificationdate on snippets(modificationdate, date, title)|"
    "snippets_rowid: CREATE INDEX snippets_rowid on snippets(rowid, title, modificationdate, date)|"
    "tagsforsnippet_snippetid: CREATE INDEX tagsforsnippet_snippetid on tagsforsnippet(snippetid)|"
    "tagsforsnippet_tagid: CREATE INDEX tagsforsnippet_tagid on tagsforsnippet(tagid)");

// The inner query sorts by name before the rows are joined, so the order in which the indexes were
// made does not matter.
QString storedIndexes(SnippetsDatabase& db) {
    return db.selectValue(QStringLiteral("select group_concat(name || ': ' || sql, '|') from (select name, sql from "
                                         "sqlite_master where type='index' order by name)"));
}

// Qt only names this location and does not make it, so the folder is created here before a test
// puts anything in it.
QString dataFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    return data;
}

// Keeps the nine permission bits and drops the file type. A path that stat cannot read gives -1,
// which matches no real mode.
int mode(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

TEST(LibraryFile, NewLibraryHasTheSchemaPragmasAndPrivateFiles) {
    TempLibrary library;
    SnippetsDatabase& db = library.database();
    expectNewLibrarySchema(db);
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA page_size")), QStringLiteral("16384"));
    // SQLite reads a negative cache size as KiB and a positive one as pages: this is 64 MiB
    // whatever the page size.
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA cache_size")), QStringLiteral("-65536"));
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(db.selectValue(QStringLiteral("select count(*) from preferences")), QStringLiteral("0"));
    // The defaults in the schema take effect only when a row is inserted. The table has none yet,
    // so the query finds nothing and the answer is empty, not 12.
    EXPECT_EQ(db.selectValue(QStringLiteral("select fontSize from preferences")), QString());
    EXPECT_FALSE(db.isEncripted);
    EXPECT_FALSE(db.selectValue(QStringLiteral("PRAGMA cipher_version")).isEmpty());

    EXPECT_EQ(mode(library.folder()), 0700);
    EXPECT_EQ(mode(library.path()), 0600);
    // The log exists while the connection is open and holds pages of the library, so it needs the
    // same mode as the main file.
    EXPECT_EQ(mode(library.path() + QStringLiteral("-wal")), 0600);
}

TEST(LibraryFile, DefaultLocationIsInTheDataFolder) {
    EXPECT_EQ(SnippetsDatabase::libraryPath(QStringLiteral("org.example.App.Snippets"), QStringLiteral("Snippets.sql")),
              dataFolder() + QStringLiteral("/org.example.App.Snippets/Snippets.sql"));
}

TEST(LibraryFile, NewLibraryReusesAnExistingFolder) {
    const QString folderName = QStringLiteral("present.Snippets");
    const QString folder = QDir(dataFolder()).filePath(folderName);
    ASSERT_TRUE(QDir().mkpath(folder));
    // chmod is not subject to the umask, so the folder surely starts open to its group and the
    // 0700 below can only come from opening the library.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0750), 0);
    {
        // The inner block closes the database before the folder is checked and removed.
        SnippetsDatabase db(folderName, QStringLiteral("Snippets.sql"));
        ASSERT_TRUE(db.isConnected()) << db.errorMessage().toStdString();
        expectNewLibrarySchema(db);
    }
    // The library may hold private text: an existing folder of the user's is closed to others.
    EXPECT_EQ(mode(folder), 0700);
    QDir(folder).removeRecursively();
}

TEST(LibraryFile, ReopeningKeepsTablesAndAddedColumnsAndSetsUpTheConnection) {
    TempLibrary library;
    library->registerPreferences();
    ASSERT_TRUE(library->setPreferenceFor(QStringLiteral("idle"), QStringLiteral("10")));
    // The Preferences table of a new library has no column called idle, so the schema recorded
    // here has already grown beyond expectedSchema, and opening again must not set it back.
    const auto before = storedSchema(library.database());

    SnippetsDatabase& db = library.reopen();
    ASSERT_TRUE(db.isConnected()) << db.errorMessage().toStdString();
    EXPECT_EQ(storedSchema(db), before);
    // Asked for in capitals on purpose: the name of a preference has to be found whatever its
    // case.
    EXPECT_EQ(db.getPreferenceFor(QStringLiteral("IDLE")), QStringLiteral("10"));
    // SQLite does not store this cache size in the file, so each open has to set it again. The log
    // mode and the page size below are kept in the file itself.
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA cache_size")), QStringLiteral("-65536"));
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA page_size")), QStringLiteral("16384"));
    EXPECT_FALSE(db.isEncripted);
}

namespace {

struct NewLibraryFailure {
    const char* name;
    // Prepares the data folder so that the library folder or file cannot be made; answers what blocks it.
    std::function<std::unique_ptr<ReadOnly>(const QString& folder)> block;
};

} // namespace

TEST(LibraryFile, NewLibraryThatCannotBeMadeLeavesNothingAndReportsWhy) {
    const NewLibraryFailure cases[] = {
        {"a file where the folder should be",
         [](const QString& folder) {
             QFile file(folder);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a folder");
             // The file is itself the obstacle, so there is nothing to lock and the guard is null.
             return std::unique_ptr<ReadOnly>();
         }},
        {"a data folder without write permission",
         [](const QString& folder) {
             const QString parent = QFileInfo(folder).absolutePath();
             QDir().mkpath(parent);
             // The folder stays locked for as long as the caller keeps this object, so it has to
             // be returned and not just made here.
             return std::make_unique<ReadOnly>(QStringList{parent});
         }},
        {"a library folder without write permission",
         [](const QString& folder) {
             QDir().mkpath(folder);
             return std::make_unique<ReadOnly>(QStringList{folder});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root(QDir(dataFolder()).filePath(QStringLiteral("case-XXXXXX")));
        // The name is relative to the data folder, for example case-abc123/org.example.Snippets.
        // The library thus lands inside root, which QTemporaryDir removes at the end of the case.
        const QString folderName = QFileInfo(root.path()).fileName() + QStringLiteral("/org.example.Snippets");
        const QString folder = QDir(dataFolder()).filePath(folderName);
        {
            // Declared before db and therefore destroyed after it, so the database opens and
            // closes while the obstacle is in place.
            const auto guard = c.block(folder);
            SnippetsDatabase db(folderName, QStringLiteral("Snippets.sql"));
            EXPECT_FALSE(db.isConnected());
            EXPECT_TRUE(db.error());
            EXPECT_FALSE(db.errorMessage().isEmpty());
            // This message is kept for tables that could not be made; here it did not get that
            // far, and only errorMessage speaks.
            EXPECT_TRUE(db.creationError().isEmpty());
        }
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Snippets.sql")));
    }
}

TEST(LibraryFile, SchemaThatCannotBeWrittenIsReportedOnceAndRetriedAtTheNextStart) {
    QTemporaryDir root(QDir(dataFolder()).filePath(QStringLiteral("case-XXXXXX")));
    const QString folderName = QFileInfo(root.path()).fileName() + QStringLiteral("/org.example.Snippets");
    const QString file = SnippetsDatabase::libraryPath(folderName, QStringLiteral("Snippets.sql"));
    {
        // Room for the first page, none for the tables.
        DiskFull full(16384);
        // The constructor does all the work: it makes the file, fails at the tables and has its
        // errors ready when it returns.
        SnippetsDatabase db(folderName, QStringLiteral("Snippets.sql"));
        EXPECT_FALSE(db.isConnected());
        EXPECT_TRUE(db.error());
        ASSERT_FALSE(db.errorMessage().isEmpty());
        // The fixed text and the message of SQLite follow each other without a space or colon.
        EXPECT_EQ(db.creationError(), QStringLiteral("Error creating database table") + db.errorMessage());
    }
    // The half-made file and its companions have to be gone, so that the next start finds the same
    // state as a first one.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(file + QLatin1String(suffix))) << suffix;

    // Same folder and file name as before, now with room on the disk; the earlier failure must
    // leave no trace in the result.
    SnippetsDatabase retry(folderName, QStringLiteral("Snippets.sql"));
    ASSERT_TRUE(retry.isConnected()) << retry.errorMessage().toStdString();
    EXPECT_TRUE(retry.creationError().isEmpty());
    expectNewLibrarySchema(retry);
}

TEST(LibraryFile, OpeningAFileGivesItTablesOnlyWhenItHasNone) {
    const struct {
        const char* name;
        QByteArray content;
        // Says whether the open succeeds; getsSchema says whether the tables are then made. A file
        // that is refused must keep its content.
        bool connects;
        bool getsSchema;
    } cases[] = {
        {"an empty file left by a failed first start", QByteArray(), true, true},
        {"a text file", QByteArray("these are notes, not a database\n").repeated(40), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write(QStringLiteral("Snippets.sql"), c.content);
        {
            SnippetsDatabase db(folder.filePath(QStringLiteral("Snippets.sql")));
            EXPECT_EQ(db.isConnected(), c.connects);
            // SQLite gives the same error for an encrypted file opened without its key as for a
            // file of another kind, so the text file must not be taken for an encrypted library.
            EXPECT_FALSE(db.isEncripted);
            if (c.getsSchema) {
                expectNewLibrarySchema(db);
                EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA page_size")), QStringLiteral("16384"));
                EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
            } else {
                EXPECT_EQ(db.errorCode(), 26) << db.errorMessage().toStdString(); // not a database
            }
        }
        // Compared only after db is destroyed, so that anything written on closing would be
        // noticed too.
        if (!c.getsSchema) {
            EXPECT_EQ(folder.readAll(QStringLiteral("Snippets.sql")), c.content);
        }
    }
}

TEST(LibraryFile, OpeningADatabaseWithTablesNeverAltersIt) {
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("other.sql"));
    {
        // The base class makes a valid database without the store's tables. The block closes it,
        // so that the bytes read below are complete.
        SQLiteDatabase other;
        other.setDatabaseFile(path);
        ASSERT_TRUE(other.createDatabaseFile());
        ASSERT_TRUE(other.sqlExecute(QStringLiteral("create table notes(body text)")));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray theirs = file.readAll();
    file.close();
    // Not ours: refused, with no log mode, index or table added.
    SnippetsDatabase db(path);
    EXPECT_FALSE(db.isConnected());
    EXPECT_EQ(db.errorMessage(), QDir::toNativeSeparators(path) + QStringLiteral(" is not a Verbatix library"));
    // Closed before the comparison, since SQLite may still write to a file when its last
    // connection ends.
    db.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), theirs);
    // No -wal, -shm or journal file may stay beside the other program's database either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("other.sql")});
}

// A library from a copy of the program that made no indexes gets them at the next open; no table changes.
TEST(LibraryFile, EveryOpenMakesTheMissingIndexes) {
    TempLibrary library;
    // Shows that a new library has the indexes from the start, so that dropping them below really
    // takes something away.
    EXPECT_EQ(storedIndexes(library.database()), storeIndexes);
    ASSERT_TRUE(library->sqlExecute(QStringLiteral("drop index tagsforsnippet_snippetid; drop index "
                                                   "tagsforsnippet_tagid; drop index snippets_rowid; drop index "
                                                   "snippets_modificationdate")));
    // Taken after the drop, and not affected by it, as storedSchema lists tables only.
    const auto tables = storedSchema(library.database());

    SnippetsDatabase& db = library.reopen();
    ASSERT_TRUE(db.isConnected());
    EXPECT_FALSE(db.error()) << db.errorMessage().toStdString();
    EXPECT_EQ(storedIndexes(db), storeIndexes);
    EXPECT_EQ(storedSchema(db), tables);
    expectNewLibrarySchema(db);
}
