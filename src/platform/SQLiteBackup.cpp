#include "platform/SQLiteBackup.h"

#include "platform/ChosenFile.h"
#include "platform/DatabaseFiles.h"
#include "platform/OtherConnections.h"
#include "platform/QueryInterrupt.h"
#include "platform/SQLiteBackupInterface.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SqliteHandles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pragmas run for the backup must not replace the error state the source's owner sees.
class KeepErrorState {
public:
    explicit KeepErrorState(SQLiteDatabase& db) : m_db(db), m_code(db.errorCode()), m_message(db.errorMessage()) {}
    ~KeepErrorState() { m_db.setError(m_code, m_message); }
    KeepErrorState(const KeepErrorState&) = delete;
    KeepErrorState& operator=(const KeepErrorState&) = delete;

private:
    SQLiteDatabase& m_db;
    int m_code;
    QString m_message;
};

// Copies restarted by other writers before the rest is copied in one step under one read lock.
constexpr int restartsBeforeOneStep = 20;

// One read transaction on the source around a step: when it is the last, the copy is checked against
// the very snapshot it was taken from, not a library another writer has moved on since.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SQLiteDatabase& db) : m_db(db) {
        if (db.inTransaction())
            return;
        KeepErrorState keep(db);
        m_begun = db.sqlExecute(QStringLiteral("BEGIN"));
        if (m_begun)
            db.selectValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    ~ReadSnapshot() {
        if (!m_begun || !m_db.isConnected())
            return;
        KeepErrorState keep(m_db);
        m_db.sqlExecute(QStringLiteral("COMMIT"));
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    SQLiteDatabase& m_db;
    bool m_begun = false;
};

// Beside the library, the targets of its running backups, each ended by a NUL (a file name can hold any other
// byte).
QString notePath(const QString& libraryFile) {
    const QFileInfo library(DatabaseFiles::resolvedPath(libraryFile));
    return library.absolutePath() + QStringLiteral("/.") + library.fileName() + QStringLiteral(".backups");
}

bool isUsersRegularFile(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

QStringList readNote(const QString& note) {
    constexpr qint64 longest = 1 << 20;
    const int fd = ::open(QFile::encodeName(note).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size <= longest) {
        bytes.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    QStringList paths;
    for (const QByteArray& path : bytes.split('\0')) {
        if (!path.isEmpty())
            paths << QFile::decodeName(path);
    }
    return paths;
}

void writeNote(const QString& note, const QStringList& paths) {
    if (paths.isEmpty()) {
        if (isUsersRegularFile(note))
            QFile::remove(note);
        return;
    }
    // Written aside and renamed over the note, so a kill midway leaves the note as it was.
    const QByteArray written = QFile::encodeName(note + QStringLiteral("-new"));
    const int fd = ::open(written.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    bool whole = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        QByteArray bytes;
        for (const QString& path : paths)
            bytes += QFile::encodeName(path) + '\0';
        qsizetype put = 0;
        while (put < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + put, size_t(bytes.size() - put));
            if (n <= 0)
                break;
            put += n;
        }
        whole = put == bytes.size();
    }
    ::close(fd);
    if (!whole || ::rename(written.constData(), QFile::encodeName(note).constData()) != 0)
        ::unlink(written.constData());
}

} // namespace

void SQLiteBackup::removeLeftovers(const QString& libraryFile) {
    const QString note = notePath(libraryFile);
    if (const QString unfinished = note + QStringLiteral("-new"); isUsersRegularFile(unfinished))
        QFile::remove(unfinished);
    if (!isUsersRegularFile(note))
        return;
    for (const QString& target : readNote(note)) {
        const QFileInfo named(target);
        // Only what begin() names so: ".<target>.part-" and mkostemp's six letters or digits.
        const QRegularExpression partName(QStringLiteral("^") +
                                              QRegularExpression::escape(QLatin1Char('.') + named.fileName()) +
                                              QStringLiteral("\\.part-[A-Za-z0-9]{6}$"),
                                          QRegularExpression::DotMatchesEverythingOption);
        const QDir folder = named.dir();
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!partName.match(name).hasMatch())
                continue;
            const QString part = folder.filePath(name);
            for (const QString& path : QStringList{part} + DatabaseFiles::sidecars(part)) {
                if (isUsersRegularFile(path))
                    QFile::remove(path);
            }
        }
    }
    QFile::remove(note);
}

void SQLiteBackup::noteTarget(const QString& target) {
    m_note = notePath(m_source.databaseFile());
    m_noted = target;
    writeNote(m_note, readNote(m_note) << target);
}

void SQLiteBackup::forgetTemporary() {
    if (m_note.isEmpty())
        return;
    QStringList paths = readNote(m_note);
    paths.removeOne(m_noted);
    writeNote(m_note, paths);
    m_note.clear();
}

SQLiteBackup::SQLiteBackup(SQLiteDatabase& source, const QString& targetFile, SQLiteBackupInterface* receiver,
                           QObject* parent)
    : QObject(parent), m_source(source), m_target(targetFile), m_receiver(receiver) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, &SQLiteBackup::tick);
}

SQLiteBackup::~SQLiteBackup() {
    release();
}

bool SQLiteBackup::begin() {
    if (m_state != State::Ready)
        return m_state == State::Running;
    // Failures here are the caller's to report: the receiver hears only of a backup that started.
    if (!m_source.isConnected()) {
        refuse(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return false;
    }
    if (const QString refusal = ChosenFile::resolve(m_target).refusal; !refusal.isEmpty()) {
        refuse(SQLITE_CANTOPEN, refusal);
        return false;
    }
    const QString target = DatabaseFiles::resolvedPath(m_target);
    const QString library = DatabaseFiles::resolvedPath(m_source.databaseFile());
    if (target == library || DatabaseFiles::sidecars(library).contains(target)) {
        refuse(SQLITE_CANTOPEN, QStringLiteral("The library cannot be its own backup"));
        return false;
    }
    if (QFileInfo(target).isDir()) {
        refuse(SQLITE_CANTOPEN, QStringLiteral("The target is a folder"));
        return false;
    }
    // A backup killed midway left its partial copy here; it is of no use to anyone.
    DatabaseFiles::removeLeftovers(target, QStringLiteral("part"));
    noteTarget(target);
    const QFileInfo targetInfo(target);
    m_temporary = DatabaseFiles::createPrivateFile(targetInfo.absolutePath() + QStringLiteral("/.") +
                                                   targetInfo.fileName() + QStringLiteral(".part-XXXXXX"));
    if (m_temporary.isEmpty()) {
        forgetTemporary();
        refuse(SQLITE_CANTOPEN, QStringLiteral("No file can be made in the target's folder"));
        return false;
    }
    m_target = target;

    m_destination = std::make_unique<SQLiteDatabase>();
    m_destination->setDatabaseFile(m_temporary);
    m_destination->setEncryptionKey(m_source.encryptionKey().copy());
    if (!m_destination->connect()) {
        const int code = m_destination->errorCode();
        const QString message = m_destination->errorMessage();
        release();
        refuse(code, message);
        return false;
    }
    {
        KeepErrorState keep(m_source);
        m_others.emplace(m_source);
        if (m_source.multiUser())
            m_restoreMultiUser = m_source.setMultiUser(false);
        if (m_pagesPerStep <= 0) {
            const int pageSize = std::max(512, m_source.selectValue(QStringLiteral("PRAGMA page_size")).toInt());
            m_pagesPerStep = std::max(256, (2 << 20) / pageSize);
        }
    }
    m_backup = sqlite3_backup_init(m_destination->handle(), "main", m_source.handle(), "main");
    if (!m_backup) {
        const int code = sqlite3_errcode(m_destination->handle());
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_destination->handle()));
        release();
        refuse(code, message);
        return false;
    }
    m_state = State::Running;
    m_sourceHandle = m_source.handle();
    return true;
}

SQLiteBackup::State SQLiteBackup::step() {
    if (m_state == State::Ready && !begin())
        return m_state;
    if (m_state != State::Running)
        return m_state;
    if (m_check.valid())
        return awaitCheck();
    if (m_source.handle() != m_sourceHandle) {
        release();
        return fail(SQLITE_MISUSE, QStringLiteral("The library was closed during the backup"));
    }
    int rc = SQLITE_OK;
    int placed = SQLITE_OK;
    QString why;
    {
        const ReadSnapshot snapshot(m_source);
        // SQLite starts the copy over whenever another connection changed the source between steps.
        rc = sqlite3_backup_step(m_backup, m_restarts >= restartsBeforeOneStep ? -1 : m_pagesPerStep);
        if (rc == SQLITE_DONE)
            placed = endCopy(&why);
    }
    if (rc == SQLITE_DONE) {
        if (placed == SQLITE_DONE) {
            startCheck();
            return m_state;
        }
        release();
        return fail(placed, why);
    }
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
        const QString message = QString::fromUtf8(sqlite3_errstr(rc));
        release();
        return fail(rc, message);
    }
    const int pages = sqlite3_backup_pagecount(m_backup);
    const int remaining = sqlite3_backup_remaining(m_backup);
    if (m_remaining >= 0 && remaining >= m_remaining)
        ++m_restarts;
    m_remaining = remaining;
    m_percent = pages > 0 ? 100.0 * (pages - remaining) / pages : 0.0;
    reportProgress();
    return m_state;
}

void SQLiteBackup::reportProgress() {
    bool cancelled = false;
    if (m_receiver)
        m_receiver->progress(m_percent, cancelled);
    if (cancelled)
        cancel();
}

void SQLiteBackup::cancel() {
    m_timer.stop();
    if (m_state != State::Running && m_state != State::Ready)
        return;
    if (m_state == State::Running)
        release();
    m_state = State::Cancelled;
}

int SQLiteBackup::endCopy(QString* why) {
    const int rc = sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    if (rc != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errstr(rc));
        return rc;
    }
    m_destination.reset();
    KeepErrorState keep(m_source);
    if (!DatabaseFiles::verifyCopy(m_source, m_temporary, m_source.encryptionKey(), why))
        return SQLITE_CORRUPT;
    return SQLITE_DONE;
}

void SQLiteBackup::startCheck() {
    // Reading every page of a large library takes seconds: the program goes on meanwhile, and a cancel stops it.
    m_stopCheck = false;
    if (m_receiver)
        m_receiver->checking();
    // The copy is SQLite's page-for-page image of what our own connection reads. What can be wrong with it that is
    // not wrong with the library is what writing it did: pages lost, cut short or garbled. The quick check reads
    // every page of every tree, and under a key every page's checksum, and finds those. What only the full check
    // adds, every index row looked up in its table, can be wrong only where the library itself is; a log that is not
    // ours is checked so at start, and SQLite keeps the two in step on every write of ours since. The full check
    // costs more than the copy, and runs only once the library has shown damage.
    CopyCheck check = m_copyCheck          ? m_copyCheck
                      : m_source.damaged() ? CopyCheck([](sqlite3* copy) { return DatabaseFiles::damageFound(copy); })
                                           : CopyCheck(&DatabaseFiles::quickDamageFound);
    m_check = std::async(std::launch::async,
                         [path = m_temporary, key = m_source.encryptionKey().copy(), stop = &m_stopCheck,
                          check = std::move(check)]() mutable -> std::optional<QString> {
                             SQLiteDatabase copy;
                             copy.setDatabaseFile(path);
                             copy.setEncryptionKey(std::move(key));
                             if (!copy.connect() || !QueryInterrupt::install(copy.handle(), stop))
                                 return std::nullopt;
                             return check(copy.handle());
                         });
}

SQLiteBackup::State SQLiteBackup::awaitCheck() {
    // A little at a time, so a caller stepping from the event loop keeps the program going, and still hears of
    // progress (a cancel, the idle timer).
    if (m_check.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        reportProgress();
        return m_state;
    }
    const std::optional<QString> damage = m_check.get();
    if (!damage || !damage->isEmpty()) {
        release();
        return fail(SQLITE_CORRUPT, damage ? QStringLiteral("The copy is damaged: ") + *damage
                                           : QStringLiteral("The copy could not be checked"));
    }
    QString why;
    if (!DatabaseFiles::replaceFile(m_temporary, m_target, &why)) {
        release();
        return fail(SQLITE_IOERR, why);
    }
    m_temporary.clear();
    return finishCopy();
}

SQLiteBackup::State SQLiteBackup::finishCopy() {
    release();
    m_percent = 100;
    m_state = State::Completed;
    if (m_receiver)
        m_receiver->complete();
    return State::Completed;
}

void SQLiteBackup::refuse(int code, const QString& message) {
    m_errorCode = code;
    m_errorMessage = message;
    m_state = State::Failed;
}

SQLiteBackup::State SQLiteBackup::fail(int code, const QString& message) {
    m_timer.stop();
    refuse(code, message);
    if (m_receiver)
        m_receiver->error(code);
    return State::Failed;
}

void SQLiteBackup::release() {
    if (m_check.valid()) {
        m_stopCheck = true;
        m_check.wait();
        m_check = {};
    }
    if (m_backup) {
        sqlite3_backup_finish(m_backup);
        m_backup = nullptr;
    }
    m_destination.reset();
    if (!m_temporary.isEmpty()) {
        DatabaseFiles::removeWithSidecars(m_temporary);
        m_temporary.clear();
    }
    forgetTemporary();
    if (m_restoreMultiUser && m_source.isConnected()) {
        KeepErrorState keep(m_source);
        m_source.setMultiUser(true);
    }
    m_restoreMultiUser = false;
    m_others.reset();
}

bool SQLiteBackup::start(int budgetMilliseconds) {
    if (!begin())
        return false;
    m_budget = std::max(0, budgetMilliseconds);
    m_timer.start(0);
    return true;
}

void SQLiteBackup::tick() {
    QElapsedTimer spent;
    spent.start();
    State state = step();
    while (state == State::Running && spent.elapsed() < m_budget)
        state = step();
    if (state == State::Running)
        m_timer.start(0);
}

bool SQLiteBackup::run() {
    while (step() == State::Running) {
    }
    return m_state == State::Completed;
}
