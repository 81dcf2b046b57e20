// A library encrypted by the engine of earlier versions (SQLCipher 3.4.1 with its defaults), opened the way the
// program opens its library at start-up: everything in it reads back, and every encrypted file written from it
// stays in that format, so the earlier engine still opens each with the key alone.
#include "platform/DatabaseFiles.h"
#include "platform/RecordSet.h"
#include "platform/SQLiteBackup.h"
#include "platform/SqliteHandles.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString fixtureKey = QStringLiteral("fixture-key-3");

QByteArray fixtureBytes() {
    QFile file(QStringLiteral(VERBATIX_TEST_DATA_DIR "/library-encrypted-by-sqlcipher-3.4.1.sql"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// Opens the file with the key on a connection of its own in the given SQLCipher format, and answers SQLite's
// result for a count of the snippets (SQLITE_ROW when it reads), the count in *snippets.
int readAsFormat(const QString& path, const QString& key, int format, int* snippets = nullptr) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray utf8 = key.toUtf8();
    sqlite3_key(db, utf8.constData(), int(utf8.size()));
    sqlite3_exec(db, QStringLiteral("PRAGMA cipher_compatibility = %1").arg(format).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "select count(*) from snippets", -1, &raw, nullptr);
    SqliteStatementHandle count(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(count.get());
    if (rc == SQLITE_ROW && snippets)
        *snippets = sqlite3_column_int(count.get(), 0);
    count.reset();
    sqlite3_close(db);
    return rc;
}

// The file is encrypted in SQLCipher 3 format: the key alone opens it as that, SQLCipher 4's defaults do not.
void expectFormat3(const QString& path, int snippets) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(DatabaseFiles::readHeader(path), DatabaseFiles::Header::Other);
    int counted = -1;
    EXPECT_EQ(readAsFormat(path, fixtureKey, 3, &counted), SQLITE_ROW);
    EXPECT_EQ(counted, snippets);
    EXPECT_EQ(readAsFormat(path, fixtureKey, 4), SQLITE_NOTADB);
}

class EarlierEngineLibrary : public AppFixture {};

} // namespace

TEST_F(EarlierEngineLibrary, OpensWithTheKeyAloneAndEveryFileWrittenFromItKeepsItsFormat) {
    const QByteArray original = fixtureBytes();
    ASSERT_FALSE(original.isEmpty());
    putLibraryFile(original);
    {
        // Fails here rather than at a password prompt the program would show.
        SnippetsDatabase store(libraryFile());
        store.setEncryptionKey(fixtureKey);
        ASSERT_TRUE(store.connect()) << store.errorMessage().toStdString();
    }
    keychain->stored = fixtureKey;
    openApp();
    ASSERT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    SnippetsDatabase& db = *app->database;
    ASSERT_TRUE(db.isConnected()) << db.errorMessage().toStdString();
    EXPECT_TRUE(db.isEncripted);

    // Every row as it was written.
    EXPECT_EQ(db.retrieveAllRecords(),
              (QList<SnippetListEntry>{{QStringLiteral("1"), QStringLiteral("Kept since the first engine")},
                                       {QStringLiteral("2"), QStringLiteral("CRLF note")},
                                       {QStringLiteral("3"), QStringLiteral("Meeting template")}}));
    const SnippetContent first = db.retrieveSnippetForID(QStringLiteral("1"));
    EXPECT_EQ(first.text, QStringLiteral("Line one\nZeile zwei: äöü ß\nemoji 😀 and tab\tend"));
    EXPECT_EQ(first.tags, QStringList{QStringLiteral("Ünïcode")});
    const SnippetContent second = db.retrieveSnippetForID(QStringLiteral("2"));
    EXPECT_EQ(second.text, QStringLiteral("first\r\nsecond\r\n"));
    EXPECT_TRUE(second.tags.isEmpty());
    const SnippetContent third = db.retrieveSnippetForID(QStringLiteral("3"));
    EXPECT_EQ(third.text, QStringLiteral("# Notes\n**Date:** {date}\n$1"));
    EXPECT_EQ(QSet<QString>(third.tags.begin(), third.tags.end()),
              (QSet<QString>{QStringLiteral("work"), QStringLiteral("templates")}));
    EXPECT_EQ(db.selectValue(QStringLiteral("select date || '|' || modificationdate from snippets where rowid = 1")),
              QStringLiteral("2016-05-01 10:00:00|2016-05-02 11:30:00"));
    QStringList tags;
    for (const TagEntry& tag : db.retrieveAllTags())
        tags << tag.first;
    tags.sort();
    EXPECT_EQ(tags, (QStringList{QStringLiteral("templates"), QStringLiteral("work"), QStringLiteral("Ünïcode")}));

    // Searches of the snippets, and the text expansion found by its shortcut.
    EXPECT_EQ(db.searchSnippetsForText(QStringLiteral("zeile"), QStringLiteral("Text"), QStringLiteral("Any Date"),
                                       QStringLiteral("Title"), false),
              (QList<SnippetListEntry>{{QStringLiteral("1"), QStringLiteral("Kept since the first engine")}}));
    EXPECT_EQ(db.searchSnippetsForText(QStringLiteral("work"), QStringLiteral("Tag"), QStringLiteral("Any Date"),
                                       QStringLiteral("Title"), false),
              (QList<SnippetListEntry>{{QStringLiteral("3"), QStringLiteral("Meeting template")}}));
    EXPECT_TRUE(db.textExpandForString(QStringLiteral("sig;")).has_value());
    EXPECT_EQ(db.getAllSearchs(), (QList<RecordListEntry>{{QStringLiteral("Trailing blanks"), QStringLiteral("1")}}));
    EXPECT_EQ(db.getAllShellRuns(), (QList<RecordListEntry>{{QStringLiteral("List home"), QStringLiteral("1")}}));
    // This file holds the texts of these three as plain text where the program writes Base64 lines, so they are
    // compared as stored.
    const auto stored = [&db](const QString& sql) {
        QStringList rows;
        if (auto records = db.sqlSelect(sql)) {
            for (; !records->eof(); records->moveNext())
                rows << records->stringValue(0);
        }
        return rows;
    };
    EXPECT_EQ(stored(QStringLiteral("select title || '|' || shortcut || '|' || textExpanded || '|' || cursorposition "
                                    "from textexpansion")),
              QStringList{QStringLiteral("Signature|sig;|Best regards,\n$1|0")});
    EXPECT_EQ(stored(QStringLiteral("select title || '|' || search || '|' || grep from searchs")),
              QStringList{QStringLiteral("Trailing blanks|[ \\t]+$|1")});
    EXPECT_EQ(stored(QStringLiteral("select title || '|' || shellrun from shellRuns")),
              QStringList{QStringLiteral("List home|ls ~")});
    EXPECT_EQ(stored(QStringLiteral("select count(*) from Preferences")), QStringList{QStringLiteral("1")});

    // A save, a backup, and a Decrypt and Encrypt again.
    const QString saved = QStringLiteral("first\r\nsecond\r\nthird, saved by the new engine");
    ASSERT_TRUE(db.saveSnippetForID(QStringLiteral("2"), saved, QStringLiteral("CRLF note"), QStringLiteral("12"), {}));
    QTemporaryDir backups;
    const QString backup = backups.filePath(QStringLiteral("backup.sql"));
    SQLiteBackup copy(db, backup, nullptr);
    ASSERT_TRUE(copy.run()) << copy.errorMessage().toStdString();
    expectFormat3(backup, 3);

    ASSERT_TRUE(db.decrypt()) << db.errorMessage().toStdString();
    EXPECT_EQ(DatabaseFiles::readHeader(libraryFile()), DatabaseFiles::Header::Plain);
    ASSERT_TRUE(db.encrypt(SecretKey(fixtureKey))) << db.errorMessage().toStdString();
    EXPECT_EQ(db.retrieveSnippetForID(QStringLiteral("2")).text, saved);
    stopApp();
    expectFormat3(libraryFile(), 3);

    // The next start opens the rewritten library with the key alone.
    openApp();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(app->database->isConnected());
    EXPECT_EQ(app->database->retrieveSnippetForID(QStringLiteral("2")).text, saved);
    EXPECT_EQ(app->database->retrieveSnippetForID(QStringLiteral("1")).tags, QStringList{QStringLiteral("Ünïcode")});
}
