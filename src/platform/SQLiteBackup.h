#pragma once

#include "platform/OtherConnections.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_backup;
class SQLiteDatabase;
class SQLiteBackupInterface;

// An online copy of an open database into a new file, a chunk of pages per step, so the program
// keeps running while it is made. The copy is written to a temporary file (owner-only) in the
// target's folder, keyed with the source's key before the first page is copied (an encrypted
// library never has a plain copy on disk), checked, and renamed over the target only when complete:
// a cancelled or failed backup leaves no file and an older file at the target untouched; one killed midway leaves
// it until the next start. Besides its tables and rows, the copy must pass SQLite's quick check, on a thread of its
// own; a library already found damaged gets the full integrity check, so its pages that parse but do not fit
// together (another library's log read with it) never replace a sound older backup. The
// source leaves WAL mode while the copy runs and gets it back on every ending. Other writers
// restart the copy; after a number of restarts the rest is copied in one step. The library's other connections
// (the search's) stay closed until the backup ends.
class SQLiteBackup : public QObject {
    Q_OBJECT
public:
    enum class State { Ready, Running, Completed, Cancelled, Failed };

    // The source must stay open, and outlive the backup.
    SQLiteBackup(SQLiteDatabase& source, const QString& targetFile, SQLiteBackupInterface* receiver = nullptr,
                 QObject* parent = nullptr);
    ~SQLiteBackup() override;

    // Pages copied per step; by default as many as make about 2 MiB, and at least 256.
    void setPagesPerStep(int pages) { m_pagesPerStep = pages; }

    // What the finished copy must pass, on the check's own thread: what it finds wrong (empty: nothing; nothing: it
    // could not run). Tests put in their own.
    using CopyCheck = std::function<std::optional<QString>(sqlite3* copy)>;
    void setCopyCheck(CopyCheck check) { m_copyCheck = std::move(check); }

    // Checks the target and prepares the copy. False, with the error state set and nothing
    // created, when the target is the source's own file (or one of its journals) or cannot be made.
    bool begin();
    // Copies the next pages (calling begin() first when needed) and reports to the receiver:
    // progress after a step that left pages to copy, complete or error at the end.
    State step();
    // Stops a running backup; its temporary file is removed.
    void cancel();

    // Steps from the event loop and returns at once; false when begin() fails. Each turn of the event loop
    // copies steps for about the budget's time, then lets the program go on.
    bool start(int budgetMilliseconds = 40);
    // Runs every step at once; true when the copy is complete.
    bool run();

    // Removes the partial copies that backups of this library, killed midway, left beside their targets: the ones
    // named for a target the library's note of running backups names, each only while it is a regular file of the
    // user's. Called at start, before the library opens; nothing else in the targets' folders is touched.
    static void removeLeftovers(const QString& libraryFile);

    State state() const { return m_state; }
    double percent() const { return m_percent; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }
    QString targetFile() const { return m_target; }

private:
    void tick();
    // Ends the copy and checks its tables and rows: SQLITE_DONE, or the failure's code and why.
    int endCopy(QString* why);
    // Tells the receiver how far the copy is, and cancels when it asks to.
    void reportProgress();
    // Starts the integrity check of the finished copy.
    void startCheck();
    // Waits a moment for the check, and puts the copy in place once it has passed.
    State awaitCheck();
    State finishCopy();
    void refuse(int code, const QString& message);
    State fail(int code, const QString& message);
    void release();
    // The note beside the library of the target this backup writes a partial copy beside, made before that copy is,
    // so the next start can remove the copy if the program is killed at any moment.
    void noteTarget(const QString& target);
    void forgetTemporary();

    SQLiteDatabase& m_source;
    QString m_target;
    SQLiteBackupInterface* m_receiver;
    State m_state = State::Ready;
    int m_pagesPerStep = 0;
    int m_budget = 40;
    double m_percent = 0;
    int m_remaining = -1;
    int m_restarts = 0;
    int m_errorCode = 0;
    QString m_errorMessage;
    QString m_temporary;
    // The library's note of running backups while this one is in it, and the target it gives there.
    QString m_note;
    QString m_noted;
    std::unique_ptr<SQLiteDatabase> m_destination;
    sqlite3_backup* m_backup = nullptr;
    void* m_sourceHandle = nullptr;
    bool m_restoreMultiUser = false;
    // The library's other connections stay closed while the copy runs.
    std::optional<OtherConnections::Hold> m_others;
    // What the integrity check found wrong with the copy (empty: nothing; nothing: it could not run).
    std::future<std::optional<QString>> m_check;
    std::atomic<bool> m_stopCheck{false};
    CopyCheck m_copyCheck;
    QTimer m_timer;
};
