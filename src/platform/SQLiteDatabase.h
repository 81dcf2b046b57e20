#pragma once

#include "platform/SecretKey.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;
class RecordSet;
class SQLitePreparedStatement;

// One connection to one SQLite (SQLCipher) file, with the error state of its last operation.
class SQLiteDatabase {
public:
    SQLiteDatabase();
    virtual ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    void setDatabaseFile(const QString& path) { m_file = path; }
    QString databaseFile() const { return m_file; }

    // The key used by the next connect(); empty means a plain file. It reaches SQLCipher only
    // through sqlite3_key or a bound ATTACH parameter.
    void setEncryptionKey(SecretKey key);
    void setEncryptionKey(const QString& key) { setEncryptionKey(SecretKey(key)); }
    bool hasEncryptionKey() const { return !m_key.isEmpty(); }
    const SecretKey& encryptionKey() const { return m_key; }

    // Opens the existing file (keyed when a key is set) and reads its schema, so a wrong key or a
    // file that is no database fails here rather than at some later statement. A failure's message
    // names the file (and, when it cannot be opened, which file and why).
    bool connect();
    // Creates the file (owner-only) as a new, empty database and connects to it; an existing file is refused.
    bool createDatabaseFile();

    // True when the last connect() failed because the file is encrypted and the key is missing or
    // wrong: SQLite's "not a database" on the first read of a file that is not empty and does not
    // start with the plain header. A damaged plain file is an ordinary connection failure.
    bool encryptionError() const;
    // The first bytes of the file are not those of a plain SQLite database (and it is not empty).
    static bool isEncryptedFile(const QString& path);

    // Rewrite the open file encrypted with the key (encrypt) or plain (decrypt): the content is
    // exported into a new file in the same folder, checked, and renamed over the library, then the
    // connection is opened again with the new key, its journal mode and cache size as before. On
    // failure the library file is untouched, the connection stays usable and the error state says why.
    // No statement of this connection may be open during the call.
    bool encrypt(SecretKey key);
    bool decrypt();
    bool isConnected() const { return m_db != nullptr; }
    void close();

    // Write-ahead-log journal on or off; answers whether it is now as asked (a damaged file keeps its mode).
    bool setMultiUser(bool on);
    bool multiUser() const;

    bool sqlExecute(const QString& sql);
    std::unique_ptr<RecordSet> sqlSelect(const QString& sql);
    std::unique_ptr<SQLitePreparedStatement> prepare(const QString& sql);
    // One statement with its "?" values bound as text, in order.
    bool sqlExecute(const QString& sql, const QStringList& values);
    std::unique_ptr<RecordSet> sqlSelect(const QString& sql, const QStringList& values);
    // The first column of the first row as text, or an empty string.
    QString selectValue(const QString& sql);
    // Every row of "select <id>, <text> from <source>", handed to `row` in the order the scan reads them. One step
    // reads them all, without a call into SQLite for each row and column, which are most of the cost of reading a
    // whole large table. The text is as stored (UTF-8) and lives only during the call. False on failure, with the
    // error state set; the rows handed before the failure stand.
    using IdAndText = std::function<void(qint64 id, QByteArrayView text)>;
    bool readIdsAndTexts(const QString& id, const QString& text, const QString& source, const IdAndText& row);

    qint64 lastRowID() const;
    int changes() const;
    // Rows this connection has written since it opened.
    qint64 totalChanges() const;
    bool commit();
    bool inTransaction() const;

    // Set once a statement met damaged data (corruption, or the disk failing a read), the first read of
    // connect() included. From then on the connection refuses every write, so nothing more is written into
    // the damaged file; while it or another connection of this process to the file is open, none of them changes
    // the journal mode or checkpoints the log into the file, on close either.
    bool damaged() const { return !m_damage.isEmpty(); }
    // SQLite's message for the first damage met.
    QString damageMessage() const { return m_damage; }
    // Called once, when the first damage is met, from inside the failing call.
    void setDamageHandler(std::function<void()> handler) { m_damageHandler = std::move(handler); }

    bool error() const { return m_errorCode != 0; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

    sqlite3* handle() const { return m_db; }

    // Takes the connection's own lock for its life: a long run of reads on one thread then takes it once, rather
    // than at every step and every column it reads.
    class Held {
    public:
        explicit Held(const SQLiteDatabase& database);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        sqlite3_mutex* m_mutex;
    };

    // Where this connection notes which write-ahead log it writes (the log's salts and the file's identity), so that
    // a log it leaves behind when the program is killed is known at the next open as its own and replayed without
    // the check that every other log left beside the file gets. The file must exist (the library's lock file, made
    // by the one-program guard); without it every such log is checked.
    void setLogRecord(const QString& recordFile) { m_logRecord = recordFile; }
    // Whether the last open checked the whole file because of a log left beside it.
    bool checkedAtOpen() const { return m_checkedAtOpen; }

    // The check of a whole file: it reports its progress (0 to 1000) from the thread it runs on, which answers false to
    // stop it; it answers as DatabaseFiles::damageFound does.
    using Check = std::function<std::optional<QString>(const std::function<bool(int permille)>& progress)>;
    // How the program runs such a check, for every connection of the process: it may show it and run it on another
    // thread, and answers what the check answered. Without one it runs at once.
    using CheckRunner = std::function<std::optional<QString>(const Check& check)>;
    static void setCheckRunner(CheckRunner runner);

    // Sets the error state from a result code of the C API; answers whether it was a success.
    bool noteResult(int resultCode);
    void clearError();
    void setError(int code, const QString& message);

protected:
    // Runs after every successful open in connect(), the first and those after an unlock or a rewrite. False
    // (with the error state set) refuses the file: connect() then closes it and fails.
    virtual bool connected() { return true; }

private:
    bool open(int flags);
    void failOpen(int code, const QString& message);
    void noteDamage(int resultCode);
    // This connection or another one to the same file met damage.
    bool fileDamaged() const;
    // Compiles one statement; nullptr with the error state set when that fails or nothing is open.
    std::shared_ptr<sqlite3_stmt> compileStatement(const QString& sql);
    bool rewrite(SecretKey newKey);
    // The log's salts and the file's identity as the record keeps them; empty while the log has no header.
    QByteArray logMark() const;
    static int logCommitted(void* self, sqlite3* db, const char* name, int frames);
    bool exportTo(const QString& path, const SecretKey& key);

    QString m_file;
    SecretKey m_key;
    sqlite3* m_db = nullptr;
    // The file the open connection reads, links resolved.
    QString m_openedFile;
    int m_errorCode = 0;
    QString m_errorMessage;
    QString m_damage;
    std::function<void()> m_damageHandler;
    // Where the rows of readIdsAndTexts go while it runs.
    const IdAndText* m_rowReader = nullptr;
    QString m_logRecord;
    // What the record holds as far as this connection knows, and what identifies the open file there.
    QByteArray m_recorded;
    QByteArray m_fileIdentity;
    bool m_checkedAtOpen = false;
};
