/*
 * Checks that a library can be rewritten as an encrypted file and back while its connection stays
 * in use, and that a rewrite that cannot go ahead changes nothing. The data comes from
 * LibraryFixture or from raw bytes, and results are judged through the same connection, a fresh
 * one, or the sqlcipher shell as an outside reader. The Library struct holds the folder, the open
 * connection and a text dump taken at the start, with which later dumps are compared. The failure
 * cases receive the rewrite as a callback, so that it runs while something still holds the
 * database.
 */
#include "LibraryFixture.h"
#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SQLiteTransaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The quote has to be doubled inside an SQL string, and the letters outside ASCII make the
// encoding of the key matter, so a mistake in either gives a different key.
const QString key = QStringLiteral("pa'ss Grüße");

// Gives an empty array when the file cannot be opened, which cannot be mistaken for a digest:
// SHA-256 yields 32 bytes.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The order of the members matters. path is made from folder, so folder comes first, and
// destruction runs backwards, so the connection goes before the folder that holds its file.
struct Library {
    TempFolder folder;
    QString path = folder.filePath(QStringLiteral("Snippets.sql"));
    SQLiteDatabase db;
    QMap<QString, QStringList> original;
    Library() {
        LibraryFixture::create(db, path);
        original = LibraryFixture::dump(db);
    }
    // The prefix test also lets through the files SQLite keeps beside the database, such as
    // Snippets.sql-wal, so what is returned are work files a rewrite left behind under other
    // names.
    QStringList leftovers() const {
        QStringList strays;
        for (const QString& name : LibraryFixture::allFiles(folder.path()))
            if (!name.startsWith(QStringLiteral("Snippets.sql")))
                strays << name;
        return strays;
    }
};

} // namespace

TEST(Encryption, EncryptAndDecryptRewriteTheFileKeepingEveryRow) {
    Library lib;
    ASSERT_TRUE(lib.db.encrypt(SecretKey(key))) << lib.db.errorMessage().toStdString();

    EXPECT_TRUE(SQLiteDatabase::isEncryptedFile(lib.path));
    // The search covers the whole folder, so readable text left in a log or a temporary copy would
    // count as well as text in the library.
    EXPECT_EQ(LibraryFixture::filesContaining(lib.folder.path(), LibraryFixture::marker), QStringList());
    EXPECT_EQ(LibraryFixture::mode(lib.path), 0600);
    EXPECT_EQ(lib.leftovers(), QStringList());
    EXPECT_TRUE(lib.db.encryptionKey().matches(key));
    // The same connection goes on, as the caller had set it up.
    EXPECT_TRUE(lib.db.multiUser());
    // SQLite keeps cache_size per connection and not in the file, so the value set by the fixture
    // survives only if it is carried over to the rewritten database.
    EXPECT_EQ(lib.db.selectValue(QStringLiteral("PRAGMA cache_size")), QStringLiteral("20000"));
    EXPECT_EQ(LibraryFixture::dump(lib.db), lib.original);
    // A row written after the rewrite shows that the connection writes to the new file: the
    // separate connection below must find it.
    ASSERT_TRUE(lib.db.sqlExecute(QStringLiteral("insert into tags(tag) values('after')")));

    const QString count = QStringLiteral("select count(*) from snippets");
    // Without a key the shell must fail to read the file. The output alone would not show why, so
    // the error text is checked too.
    const auto unkeyed = LibraryFixture::sqlcipherShell(lib.path, QString(), count);
    EXPECT_NE(unkeyed.output, QStringLiteral("40"));
    // "file is encrypted or is not a database" (SQLCipher 3) or "file is not a database" (4).
    EXPECT_TRUE(unkeyed.errors.contains(QStringLiteral("is not a database"))) << unkeyed.errors.toStdString();
    EXPECT_EQ(LibraryFixture::sqlcipherShell(lib.path, key, count).output, QStringLiteral("40"));

    {
        SQLiteDatabase reopened;
        reopened.setDatabaseFile(lib.path);
        reopened.setEncryptionKey(key);
        ASSERT_TRUE(reopened.connect());
        EXPECT_EQ(reopened.selectValue(QStringLiteral("select count(*) from tags where tag = 'after'")),
                  QStringLiteral("1"));
    }
    // The extra row goes again, or the dump after decrypting would differ from the original one.
    ASSERT_TRUE(lib.db.sqlExecute(QStringLiteral("delete from tags where tag = 'after'")));

    ASSERT_TRUE(lib.db.decrypt()) << lib.db.errorMessage().toStdString();
    EXPECT_FALSE(SQLiteDatabase::isEncryptedFile(lib.path));
    EXPECT_FALSE(lib.db.hasEncryptionKey());
    EXPECT_EQ(LibraryFixture::sqlcipherShell(lib.path, QString(), count).output, QStringLiteral("40"));
    EXPECT_EQ(LibraryFixture::dump(lib.db), lib.original);
    // The page size is a property of the file, set by the fixture to a value that is not SQLite's
    // default, so it shows that both rewrites kept the layout.
    EXPECT_EQ(lib.db.selectValue(QStringLiteral("PRAGMA page_size")), QStringLiteral("16384"));
    EXPECT_TRUE(lib.db.multiUser());
    EXPECT_EQ(LibraryFixture::mode(lib.path), 0600);
    EXPECT_EQ(lib.leftovers(), QStringList());
}

TEST(Encryption, OnlyTheExactKeyOpensAnEncryptedLibrary) {
    Library lib;
    ASSERT_TRUE(lib.db.encrypt(SecretKey(key)));
    // Closed first, so that each case below meets the file with a connection and a key of its own.
    lib.db.close();

    const struct {
        QString key;
        bool opens;
    } cases[] = {
        {key, true},
        {QString(), false},
        {QStringLiteral("   "), false},
        {key.toUpper(), false},
        {key + QLatin1Char(' '), false},
        {QStringLiteral("pa'ss Grusse"), false},
    };
    // The near misses guard against a key being tidied on its way in: the added blank would pass
    // if keys were trimmed, and toUpper turns "Grüße" into "GRÜSSE". A wrong or absent key must
    // also be reported as a matter of encryption, not as a plain failure to open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        SQLiteDatabase db;
        db.setDatabaseFile(lib.path);
        db.setEncryptionKey(c.key);
        EXPECT_EQ(db.connect(), c.opens);
        EXPECT_EQ(db.encryptionError(), !c.opens);
    }
}

TEST(Encryption, OnlyAnUnreadableFileWithoutThePlainHeaderCountsAsEncrypted) {
    TempFolder folder;
    // The length is given because the header ends in a null byte, which belongs to it: 15
    // characters and the null make 16. With the 4080 bytes added next the file is 4096 bytes long.
    QByteArray damaged("SQLite format 3\0", 16);
    damaged += QByteArray(4080, '\xA5');
    QByteArray foreign;
    // A fixed pattern instead of random bytes, so each run sees the same file. It begins 7, 138,
    // 13, which is not the "S" of the plain header.
    for (int i = 0; i < 4096; ++i)
        foreign += char((i * 131 + 7) & 0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
        bool connects;
        bool encrypted;
    } cases[] = {
        {"damaged plain file", damaged, false, false},
        {"file without the plain header", foreign, false, true},
        {"empty file", QByteArray(), true, false},
    };
    // An empty file connects because SQLite takes zero bytes for a new database. The damaged one
    // fails without being called encrypted, since its header is plain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        folder.write(name, c.bytes);
        SQLiteDatabase db;
        db.setDatabaseFile(folder.filePath(name));
        EXPECT_EQ(db.connect(), c.connects);
        EXPECT_EQ(db.encryptionError(), c.encrypted);
    }
    // A file that is not there fails to open, yet must not look like one that needs a key.
    SQLiteDatabase missing;
    missing.setDatabaseFile(folder.filePath(QStringLiteral("absent")));
    EXPECT_FALSE(missing.connect());
    EXPECT_FALSE(missing.encryptionError());
}

TEST(Encryption, AFailedRewriteLeavesTheLibraryAndItsConnectionAsTheyWere) {
    // Each entry sets up something that holds the database, calls attempt while it is held, and
    // lets go when the lambda returns. The checks after the call therefore see the library with
    // the obstacle gone.
    const struct {
        const char* name;
        std::function<void(Library&, std::function<void()>)> around;
    } cases[] = {
        {"transaction open",
         [](Library& lib, std::function<void()> attempt) {
             SQLiteTransaction transaction(lib.db);
             attempt();
         }},
        {"statement open",
         [](Library& lib, std::function<void()> attempt) {
             // The result set has rows left to read and stays in scope during the attempt, which
             // keeps its statement open.
             auto rows = lib.db.sqlSelect(QStringLiteral("select rowid from snippets"));
             ASSERT_TRUE(rows);
             attempt();
         }},
        {"second connection reading",
         [](Library& lib, std::function<void()> attempt) {
             SQLiteDatabase other;
             other.setDatabaseFile(lib.path);
             ASSERT_TRUE(other.connect());
             auto rows = other.sqlSelect(QStringLiteral("select rowid from snippets"));
             ASSERT_TRUE(rows);
             attempt();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        // A short wait in milliseconds, so an attempt that meets a lock gives up soon.
        ASSERT_TRUE(lib.db.sqlExecute(QStringLiteral("PRAGMA busy_timeout = 50")));
        // Taken from the main file alone; the write-ahead log beside it is not part of the hash.
        const QByteArray before = fileHash(lib.path);
        c.around(lib, [&lib] {
            EXPECT_FALSE(lib.db.encrypt(SecretKey(key)));
            EXPECT_TRUE(lib.db.error());
        });
        EXPECT_EQ(fileHash(lib.path), before);
        EXPECT_FALSE(SQLiteDatabase::isEncryptedFile(lib.path));
        EXPECT_FALSE(lib.db.hasEncryptionKey());
        EXPECT_EQ(lib.leftovers(), QStringList());
        EXPECT_TRUE(lib.db.multiUser());
        EXPECT_EQ(LibraryFixture::dump(lib.db), lib.original);
        EXPECT_TRUE(lib.db.sqlExecute(QStringLiteral("insert into tags(tag) values('still usable')")));
    }

    Library lib;
    // A default-built key is refused, and the file stays plain.
    EXPECT_FALSE(lib.db.encrypt(SecretKey()));
    EXPECT_FALSE(SQLiteDatabase::isEncryptedFile(lib.path));
}

TEST(Encryption, RewritesTheFileALinkedLibraryPointsTo) {
    TempFolder folder;
    QDir().mkpath(folder.filePath(QStringLiteral("elsewhere")));
    QDir().mkpath(folder.filePath(QStringLiteral("app")));
    const QString real = folder.filePath(QStringLiteral("elsewhere/Snippets.sql"));
    const QString link = folder.filePath(QStringLiteral("app/Snippets.sql"));
    SQLiteDatabase db;
    LibraryFixture::create(db, real);
    // The first connection was opened by the real path. It is closed so that the next one knows
    // the library by its link alone.
    db.close();
    ASSERT_TRUE(QFile::link(real, link));
    db.setDatabaseFile(link);
    ASSERT_TRUE(db.connect());

    ASSERT_TRUE(db.encrypt(SecretKey(key))) << db.errorMessage().toStdString();
    // Putting a new file in place of the chosen name would destroy the link and leave the real
    // library readable, so both ends are checked.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(SQLiteDatabase::isEncryptedFile(real));
    EXPECT_EQ(LibraryFixture::filesContaining(folder.path(), LibraryFixture::marker), QStringList());
    EXPECT_EQ(db.selectValue(QStringLiteral("select count(*) from snippets")), QStringLiteral("40"));
}
