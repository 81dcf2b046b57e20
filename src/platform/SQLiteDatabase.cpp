#include "platform/SQLiteDatabase.h"

#include "platform/CaseFoldingLike.h"
#include "platform/DatabaseFiles.h"
#include "platform/RecordSet.h"
#include "platform/SQLiteEngine.h"
#include "platform/SQLitePreparedStatement.h"
#include "platform/SqliteHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files this process has connections to, and whether one of those found the file damaged. A damaged library's
// log may hold pages that are not its own (another copy's): no connection to it may checkpoint them into the file,
// also one that never met the damage itself. Known only while a connection is open, so a new file made later at the
// same path starts afresh.
class OpenFiles {
public:
    static OpenFiles& instance() {
        static OpenFiles files;
        return files;
    }
    // Answers whether no other connection of this process has the file open.
    bool open(const QString& path) {
        std::lock_guard lock(m_mutex);
        return ++m_files[path].connections == 1;
    }
    void markDamaged(const QString& path) {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_files.find(path); found != m_files.end())
            found->second.damaged = true;
    }
    bool damaged(const QString& path) {
        std::lock_guard lock(m_mutex);
        const auto found = m_files.find(path);
        return found != m_files.end() && found->second.damaged;
    }
    // Answers whether the file is known to be damaged.
    bool close(const QString& path) {
        std::lock_guard lock(m_mutex);
        const auto found = m_files.find(path);
        if (found == m_files.end())
            return false;
        const bool damaged = found->second.damaged;
        if (--found->second.connections <= 0)
            m_files.erase(found);
        return damaged;
    }

private:
    struct Entry {
        int connections = 0;
        bool damaged = false;
    };
    std::mutex m_mutex;
    std::map<QString, Entry> m_files;
};

// SQLite's own automatic checkpoint runs at this many frames in the log; the log hook takes its place.
constexpr int autoCheckpointFrames = 1000;

std::mutex checkRunnerMutex;
SQLiteDatabase::CheckRunner& checkRunnerSet() {
    static SQLiteDatabase::CheckRunner runner;
    return runner;
}

SQLiteDatabase::CheckRunner checkRunner() {
    std::lock_guard lock(checkRunnerMutex);
    return checkRunnerSet();
}

std::shared_ptr<sqlite3_stmt> compile(sqlite3* db, const QString& sql, int* resultCode) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    *resultCode = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr);
    if (*resultCode != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::shared_ptr<sqlite3_stmt>(statement, SqliteStatementDeleter());
}

// The aggregate through which readIdsAndTexts reads: its step hands each row to the connection's reader.
const char rowReaderFunction[] = "verbatix_read_rows";

void readRow(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* reader = *static_cast<const SQLiteDatabase::IdAndText* const*>(sqlite3_user_data(context));
    if (!reader) {
        sqlite3_result_error(context, "rows read outside a reader", -1);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
    (*reader)(sqlite3_value_int64(values[0]),
              text ? QByteArrayView(text, sqlite3_value_bytes(values[1])) : QByteArrayView());
}

void endRows(sqlite3_context* context) {
    sqlite3_result_null(context);
}

} // namespace

SQLiteDatabase::SQLiteDatabase() = default;

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

void SQLiteDatabase::setCheckRunner(CheckRunner runner) {
    std::lock_guard lock(checkRunnerMutex);
    checkRunnerSet() = std::move(runner);
}

void SQLiteDatabase::setEncryptionKey(SecretKey key) {
    m_key = std::move(key);
}

bool SQLiteDatabase::open(int flags) {
    close();
    clearError();
    m_checkedAtOpen = false;
    if (m_file.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No database file was given"));
        return false;
    }
    // Without the engine's settings a key would read and write another format than the library's.
    if (!SQLiteEngine::prepare()) {
        setError(SQLITE_ERROR, QStringLiteral("The database engine could not be set up"));
        return false;
    }
    const QByteArray path = QFile::encodeName(m_file);
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        failOpen(rc, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    m_openedFile = DatabaseFiles::resolvedPath(m_file);
    if (!m_logRecord.isEmpty()) {
        struct stat info {};
        m_fileIdentity = ::stat(QFile::encodeName(m_openedFile).constData(), &info) == 0
                             ? QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino))
                             : QByteArray();
        m_recorded = DatabaseFiles::readRecord(m_logRecord);
        sqlite3_wal_hook(m_db, &SQLiteDatabase::logCommitted, this);
    }
    // SQLite makes the log, empty, on the first read: only one with pages in it was written by someone.
    const bool logLeftBeside =
        OpenFiles::instance().open(m_openedFile) && QFileInfo(m_openedFile + QStringLiteral("-wal")).size() > 0;
    if (damaged())
        OpenFiles::instance().markDamaged(m_openedFile);
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, 5000);
    // No statement of ours edits the schema table or turns the journal off, and no schema of ours calls a
    // function or a virtual table: a file or statement that tries is refused.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Searches fold letter case in every script, on this connection as on the search connection.
    if (!CaseFoldingLike::install(m_db) ||
        sqlite3_create_function_v2(m_db, rowReaderFunction, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, &m_rowReader, nullptr,
                                   readRow, endRows, nullptr) != SQLITE_OK) {
        failOpen(SQLITE_ERROR, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    if (!m_key.isEmpty() && !noteResult(sqlite3_key(m_db, m_key.data(), m_key.size()))) {
        close();
        return false;
    }
    // The key (or the lack of one) is only checked on the first read.
    int code = SQLITE_OK;
    auto probe = compile(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &code);
    if (probe)
        code = sqlite3_step(probe.get());
    if (code != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int extended = sqlite3_extended_errcode(m_db);
        probe.reset();
        // A file cut short or damaged where its schema lies fails here, before any statement could tell.
        const bool newDamage = !damaged() && ((code & 0xff) == SQLITE_CORRUPT || extended == SQLITE_IOERR_READ ||
                                              extended == SQLITE_IOERR_SHORT_READ);
        if (newDamage)
            m_damage = message;
        failOpen(code, message);
        if (newDamage && m_damageHandler)
            m_damageHandler();
        return false;
    }
    probe.reset();
    // A log that lies beside a file none of our connections has open was left by someone else: a run that was
    // killed, or another program or copy, whose pages may belong to another library and still parse. Read through
    // them, one library's titles could show with another's texts, so the file is checked before anything is read,
    // unless the record shows the log as the one our own killed run was writing to this very file.
    const QByteArray mark = logLeftBeside && !m_logRecord.isEmpty() ? logMark() : QByteArray();
    if (logLeftBeside && !damaged() && (mark.isEmpty() || mark != m_recorded)) {
        m_checkedAtOpen = true;
        bool stopped = false;
        const Check check = [this, &stopped](const std::function<bool(int)>& progress) {
            return DatabaseFiles::damageFound(m_db, progress, &stopped);
        };
        const CheckRunner runner = checkRunner();
        const std::optional<QString> damage = runner ? runner(check) : check({});
        if (stopped) {
            // Unchecked, the log must not reach the file.
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            failOpen(SQLITE_INTERRUPT, QStringLiteral("The check of the library was stopped"));
            return false;
        }
        if (damage && !damage->isEmpty()) {
            m_damage = *damage;
            OpenFiles::instance().markDamaged(m_openedFile);
            if (m_damageHandler)
                m_damageHandler();
        }
    }
    // A writable library in write-ahead-log mode whose shared-memory file cannot be opened for writing is read
    // through a read-only mapping, and then every save fails: it is refused here, naming the file and why.
    if (sqlite3_db_readonly(m_db, "main") == 0 && multiUser() && !DatabaseFiles::unopenableReason(m_file).isEmpty()) {
        failOpen(SQLITE_CANTOPEN, QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
        return false;
    }
    if (fileDamaged())
        sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    // Sorts and temporary indexes stay in memory: on disk they would hold decrypted text.
    sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    return true;
}

QByteArray SQLiteDatabase::logMark() const {
    sqlite3_file* log = nullptr;
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods)
        return {};
    // Read through SQLite's own handle: closing a descriptor of ours would drop the locks this process holds.
    // The header is never encrypted, so the salts read the same with or without the key.
    unsigned char header[24];
    if (log->pMethods->xRead(log, header, sizeof header, 0) != SQLITE_OK)
        return {};
    static const unsigned char magic[] = {0x37, 0x7f, 0x06};
    if (std::memcmp(header, magic, sizeof magic) != 0 || (header[3] & 0xfe) != 0x82)
        return {};
    return "log " + QByteArray(reinterpret_cast<const char*>(header) + 16, 8).toHex() + " file " + m_fileIdentity +
           '\n';
}

int SQLiteDatabase::logCommitted(void* self, sqlite3* db, const char* name, int frames) {
    auto* connection = static_cast<SQLiteDatabase*>(self);
    if (frames >= autoCheckpointFrames && !connection->fileDamaged())
        sqlite3_wal_checkpoint(db, name);
    // SQLite draws new salts each time it starts the log over, at the first commit after a full checkpoint.
    if (std::strcmp(name, "main") == 0) {
        const QByteArray mark = connection->logMark();
        if (!mark.isEmpty() && mark != connection->m_recorded &&
            DatabaseFiles::writeRecord(connection->m_logRecord, mark))
            connection->m_recorded = mark;
    }
    return SQLITE_OK;
}

void SQLiteDatabase::failOpen(int code, const QString& message) {
    close();
    // SQLite's own words name neither the file nor, for a journal it cannot open or make, which one.
    QString detail =
        code == SQLITE_CANTOPEN || code == SQLITE_READONLY ? DatabaseFiles::unopenableReason(m_file) : QString();
    if (detail.isEmpty())
        detail = QDir::toNativeSeparators(m_file);
    setError(code, message + QStringLiteral(" (") + detail + QLatin1Char(')'));
}

bool SQLiteDatabase::connect() {
    if (!open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX))
        return false;
    if (!connected()) {
        close();
        return false;
    }
    return true;
}

bool SQLiteDatabase::createDatabaseFile() {
    clearError();
    if (m_file.isEmpty() || QFile::exists(m_file)) {
        setError(SQLITE_CANTOPEN, m_file.isEmpty() ? QStringLiteral("No database file was given")
                                                   : QStringLiteral("The database file exists already"));
        return false;
    }
    // Made here rather than by SQLite so it never exists with the umask's wider mode; SQLite gives
    // its journals the mode of the database file.
    const int fd = ::open(QFile::encodeName(m_file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int cause = errno;
        QString why =
            QDir::toNativeSeparators(m_file) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(cause));
        if (const QString folder = DatabaseFiles::unwritableFolderReason(m_file); !folder.isEmpty())
            why = folder;
        setError(SQLITE_CANTOPEN, QStringLiteral("The database file cannot be created (%1)").arg(why));
        return false;
    }
    ::close(fd);
    if (!open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX)) {
        const int code = errorCode();
        const QString message = errorMessage();
        QFile::remove(m_file);
        setError(code, message);
        return false;
    }
    return true;
}

bool SQLiteDatabase::encryptionError() const {
    return m_errorCode == SQLITE_NOTADB && isEncryptedFile(m_file);
}

bool SQLiteDatabase::isEncryptedFile(const QString& path) {
    return DatabaseFiles::readHeader(path) == DatabaseFiles::Header::Other;
}

void SQLiteDatabase::close() {
    if (!m_db)
        return;
    if (!m_openedFile.isEmpty()) {
        if (damaged())
            OpenFiles::instance().markDamaged(m_openedFile);
        if (OpenFiles::instance().close(m_openedFile))
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        m_openedFile.clear();
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SQLiteDatabase::fileDamaged() const {
    return damaged() || (!m_openedFile.isEmpty() && OpenFiles::instance().damaged(m_openedFile));
}

bool SQLiteDatabase::setMultiUser(bool on) {
    // Either change writes the file, and leaving the log checkpoints it.
    if (fileDamaged())
        return multiUser() == on;
    const QString mode =
        selectValue(on ? QStringLiteral("PRAGMA journal_mode = WAL") : QStringLiteral("PRAGMA journal_mode = DELETE"));
    return mode.compare(on ? QStringLiteral("wal") : QStringLiteral("delete"), Qt::CaseInsensitive) == 0;
}

bool SQLiteDatabase::multiUser() const {
    if (!m_db)
        return false;
    int code = SQLITE_OK;
    auto statement = compile(m_db, QStringLiteral("PRAGMA journal_mode"), &code);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return false;
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)))
               .compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
}

bool SQLiteDatabase::sqlExecute(const QString& sql) {
    clearError();
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return false;
    }
    // Runs every statement of the text, as sqlite3_exec does.
    QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    while (tail && *tail) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        if (!noteResult(sqlite3_prepare_v2(m_db, tail, -1, &raw, &next)))
            return false;
        SqliteStatementHandle statement(raw);
        tail = next;
        if (!statement)
            continue; // blank or a comment
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            return noteResult(rc);
    }
    return true;
}

std::shared_ptr<sqlite3_stmt> SQLiteDatabase::compileStatement(const QString& sql) {
    clearError();
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return nullptr;
    }
    int code = SQLITE_OK;
    auto statement = compile(m_db, sql, &code);
    if (!statement)
        noteResult(code);
    return statement;
}

std::unique_ptr<RecordSet> SQLiteDatabase::sqlSelect(const QString& sql) {
    auto statement = compileStatement(sql);
    if (!statement)
        return nullptr;
    std::unique_ptr<RecordSet> records(new RecordSet(this, std::move(statement)));
    if (!records->step())
        return nullptr;
    return records;
}

std::unique_ptr<SQLitePreparedStatement> SQLiteDatabase::prepare(const QString& sql) {
    auto statement = compileStatement(sql);
    if (!statement)
        return nullptr;
    return std::unique_ptr<SQLitePreparedStatement>(new SQLitePreparedStatement(this, std::move(statement)));
}

bool SQLiteDatabase::sqlExecute(const QString& sql, const QStringList& values) {
    auto statement = prepare(sql);
    if (!statement)
        return false;
    for (int i = 0; i < values.size(); ++i)
        statement->bind(i, values[i]);
    return statement->sqlExecute();
}

std::unique_ptr<RecordSet> SQLiteDatabase::sqlSelect(const QString& sql, const QStringList& values) {
    auto statement = prepare(sql);
    if (!statement)
        return nullptr;
    for (int i = 0; i < values.size(); ++i)
        statement->bind(i, values[i]);
    return statement->sqlSelect();
}

QString SQLiteDatabase::selectValue(const QString& sql) {
    auto records = sqlSelect(sql);
    if (!records || records->eof())
        return {};
    return records->stringValue(0);
}

bool SQLiteDatabase::readIdsAndTexts(const QString& id, const QString& text, const QString& source,
                                     const IdAndText& row) {
    // Held for the whole read: the reader is the connection's, and no other thread may run a statement meanwhile.
    const Held held(*this);
    const auto statement = compileStatement(QStringLiteral("select %1(%2, %3) from %4")
                                                .arg(QLatin1String(rowReaderFunction), id, text, source));
    if (!statement)
        return false;
    m_rowReader = &row;
    const int code = sqlite3_step(statement.get());
    m_rowReader = nullptr;
    return noteResult(code);
}

qint64 SQLiteDatabase::lastRowID() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SQLiteDatabase::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 SQLiteDatabase::totalChanges() const {
    return m_db ? sqlite3_total_changes(m_db) : 0;
}

bool SQLiteDatabase::commit() {
    if (!inTransaction()) {
        clearError();
        return m_db != nullptr;
    }
    return sqlExecute(QStringLiteral("COMMIT"));
}

bool SQLiteDatabase::inTransaction() const {
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

bool SQLiteDatabase::noteResult(int resultCode) {
    if (resultCode == SQLITE_OK || resultCode == SQLITE_DONE || resultCode == SQLITE_ROW) {
        clearError();
        return true;
    }
    setError(resultCode,
             m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(resultCode)));
    noteDamage(resultCode);
    return false;
}

void SQLiteDatabase::noteDamage(int resultCode) {
    if (!m_db || damaged())
        return;
    const int extended = sqlite3_extended_errcode(m_db);
    // A failed write is a full or failing disk, not a damaged file.
    if ((resultCode & 0xff) != SQLITE_CORRUPT && extended != SQLITE_IOERR_READ && extended != SQLITE_IOERR_SHORT_READ)
        return;
    m_damage = QString::fromUtf8(sqlite3_errmsg(m_db));
    OpenFiles::instance().markDamaged(m_openedFile);
    sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    if (m_damageHandler)
        m_damageHandler();
}

SQLiteDatabase::Held::Held(const SQLiteDatabase& database)
    : m_mutex(database.m_db ? sqlite3_db_mutex(database.m_db) : nullptr) {
    sqlite3_mutex_enter(m_mutex);
}

SQLiteDatabase::Held::~Held() {
    sqlite3_mutex_leave(m_mutex);
}

void SQLiteDatabase::clearError() {
    m_errorCode = 0;
    m_errorMessage.clear();
}

void SQLiteDatabase::setError(int code, const QString& message) {
    m_errorCode = code;
    m_errorMessage = message;
}
