/*
 * Runs searches one at a time on a background thread, with a ticket number deciding whether a
 * result still matters. Starting or cancelling raises the latest ticket and sets the stop flag;
 * the thread searches outside the lock and stores its answer, which either a waiting caller or the
 * queued delivery takes, whichever comes first. The mutex guards the pending job, the answer and
 * the state around them, while the stop flag is atomic because a running search reads it without
 * the lock.
 */
#include "store/SnippetSearchWorker.h"

#include "platform/OtherConnections.h"
#include "platform/QueryInterrupt.h"
#include "platform/SQLiteDatabase.h"
#include "store/SnippetsDatabase.h"

#include <chrono>

SnippetSearchWorker::SnippetSearchWorker(QObject* parent) : QObject(parent) {
    m_connectionsEntry = OtherConnections::add({[this] { hold(); },
                                                [this](const QString& file, const SecretKey& key) {
                                                    resume(file, key);
                                                }});
}

SnippetSearchWorker::~SnippetSearchWorker() {
    OtherConnections::remove(m_connectionsEntry);
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_pending.reset();
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined with the mutex released, since the thread needs it to see m_quit and to finish.
    if (m_thread.joinable())
        m_thread.join();
}

quint64 SnippetSearchWorker::start(const SnippetsDatabase& library, const SearchRequest& request) {
    quint64 ticket;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_latest;
        // Everything the search needs is copied here on the caller's thread, so the worker never
        // touches the library object. A job still pending is replaced, not queued behind.
        m_pending = Job{ticket, library.databaseFile(), library.encryptionKey().copy(), request,
                        library.now().toLocalTime().date()};
        m_answer.reset();
        m_busy = true;
        m_stop = true; // the one running, if any, is no longer wanted
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    return ticket;
}

void SnippetSearchWorker::cancel() {
    std::lock_guard lock(m_mutex);
    // The running search's ticket no longer matches, so its result is dropped even if it finishes
    // before noticing the stop flag.
    ++m_latest;
    m_pending.reset();
    m_answer.reset();
    m_busy = false;
    m_stop = true;
}

bool SnippetSearchWorker::isBusy() const {
    std::lock_guard lock(m_mutex);
    return m_busy;
}

std::optional<SnippetSearchAnswer> SnippetSearchWorker::waitForAnswer(int milliseconds) {
    std::unique_lock lock(m_mutex);
    m_answerReady.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [this] { return m_answer && m_answer->ticket == m_latest; });
    return takeAnswer();
}

void SnippetSearchWorker::hold() {
    std::unique_lock lock(m_mutex);
    // Counted, so overlapping holds keep searches waiting until each has been resumed.
    ++m_held;
    if (!m_thread.joinable())
        return;
    m_closeWanted = true;
    m_stop = true;
    m_wake.notify_one();
    // The thread closes the connection itself, after putting a stopped search back in m_pending;
    // resume() therefore finds that job there and can give it the new key.
    m_closed.wait(lock, [this] { return !m_closeWanted; });
}

void SnippetSearchWorker::resume(const QString& file, const SecretKey& key) {
    {
        std::lock_guard lock(m_mutex);
        if (m_held > 0)
            --m_held;
        // Asked for before an encrypt or decrypt, it is answered from the library as that left it.
        if (m_pending && m_pending->file == file)
            m_pending->key = key.copy();
    }
    m_wake.notify_one();
}

std::optional<SnippetSearchAnswer> SnippetSearchWorker::takeAnswer() {
    if (!m_answer || m_answer->ticket != m_latest)
        return std::nullopt;
    // Taking the answer empties m_answer, so the queued delivery that follows a successful wait
    // finds nothing to emit.
    std::optional<SnippetSearchAnswer> answer = std::move(m_answer);
    m_answer.reset();
    m_busy = false;
    return answer;
}

void SnippetSearchWorker::deliver(quint64 ticket) {
    std::optional<SnippetSearchAnswer> answer;
    {
        std::lock_guard lock(m_mutex);
        if (ticket == m_latest)
            answer = takeAnswer();
    }
    // Emitted with the mutex released, so a directly connected slot can call start() or cancel()
    // without deadlock.
    if (answer)
        emit answered(*answer);
}

void SnippetSearchWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // A pending job doesn't wake the thread during a hold, but a close request or quitting
            // does.
            m_wake.wait(lock, [this] { return m_quit || m_closeWanted || (m_pending && m_held == 0); });
            if (m_quit)
                break;
            if (m_closeWanted) {
                m_connection.reset();
                m_closeWanted = false;
                m_closed.notify_all();
            }
            if (!m_pending || m_held > 0)
                continue;
            job = std::move(*m_pending);
            m_pending.reset();
            // Cleared under the same lock that takes the job, so a stop set by a later start(),
            // cancel() or hold() is not lost.
            m_stop = false;
        }
        std::optional<QList<SnippetListEntry>> rows = search(job);
        bool answered = false;
        {
            std::lock_guard lock(m_mutex);
            // The job keeps its ticket and date, and a newer pending job is never overwritten by
            // it.
            if (job.ticket == m_latest && !rows && m_held > 0 && !m_pending) {
                // Stopped by a hold: it runs again once the library is free.
                m_pending = std::move(job);
            } else if (job.ticket == m_latest) {
                m_answer = SnippetSearchAnswer{job.ticket, std::move(rows)};
                answered = true;
            }
        }
        if (answered) {
            m_answerReady.notify_all();
            // Queued, so deliver() runs on the thread that owns this object.
            QMetaObject::invokeMethod(
                this, [this, ticket = job.ticket] { deliver(ticket); }, Qt::QueuedConnection);
        }
    }
    m_connection.reset(); // closed on the thread that used it
    std::lock_guard lock(m_mutex);
    // Releases a hold() still waiting when the loop ends, which would otherwise never return.
    m_closeWanted = false;
    m_closed.notify_all();
}

std::optional<QList<SnippetListEntry>> SnippetSearchWorker::search(const Job& job) {
    // A library encrypted, decrypted or given a new key since is opened afresh.
    if (m_connection && (m_connection->databaseFile() != job.file || !m_connection->encryptionKey().matches(job.key)))
        m_connection.reset();
    if (!m_connection) {
        auto connection = std::make_unique<SQLiteDatabase>();
        connection->setDatabaseFile(job.file);
        connection->setEncryptionKey(job.key.copy());
        if (!connection->connect() || !connection->sqlExecute(QStringLiteral("PRAGMA query_only = 1")) ||
            !connection->sqlExecute(QStringLiteral("PRAGMA cache_size = -2048")) ||
            !QueryInterrupt::install(connection->handle(), &m_stop))
            return std::nullopt;
        // Kept only once every setup step has succeeded; after a failure the next search starts
        // with a new connection.
        m_connection = std::move(connection);
    }
    if (m_startHook)
        m_startHook(m_stop);
    const SearchRequest& r = job.request;
    return SnippetsDatabase::querySnippets(*m_connection, r.text, r.scope, r.dateRange, r.sortField, r.descending,
                                           job.today);
}
