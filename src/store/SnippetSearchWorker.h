#pragma once

#include "platform/SecretKey.h"
#include "store/StoreTypes.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SnippetsDatabase;
class SQLiteDatabase;

// The listed snippets of one search, or none when the library could not be read.
struct SnippetSearchAnswer {
    quint64 ticket = 0;
    std::optional<QList<SnippetListEntry>> rows;
};

// Answers searches on a thread of its own over a second connection to the library (keyed like the store's, read
// only, with a small page cache: a scan gains nothing from a big one), so a long scan never holds up the window.
// Only the newest search counts: a newer one or a cancel interrupts the one running, and an answer no longer
// wanted is never delivered. The connection stays open between searches (an encrypted library's key is derived
// once) until a rewrite or a backup needs the library alone: then the running search is stopped and the
// connection closed, and searches wait until it has ended.
class SnippetSearchWorker : public QObject {
    Q_OBJECT
public:
    explicit SnippetSearchWorker(QObject* parent = nullptr);
    ~SnippetSearchWorker() override;

    // Starts a search of the store's file with the store's key and "today"; answers with its ticket.
    quint64 start(const SnippetsDatabase& library, const SearchRequest& request);
    void cancel();
    // A search was started and is neither answered nor cancelled.
    bool isBusy() const;
    // The newest search's answer if it comes within the time; an answer taken here is not delivered again.
    std::optional<SnippetSearchAnswer> waitForAnswer(int milliseconds);
    // Runs on the worker's thread as each search starts, with the flag that stops it (a test holds a search running
    // with it, as a long scan would). Set before the first search.
    void setSearchStartHook(std::function<void(const std::atomic<bool>& stop)> hook) { m_startHook = std::move(hook); }

signals:
    // On the worker's owner thread, for the newest search only.
    void answered(const SnippetSearchAnswer& answer);

private:
    struct Job {
        quint64 ticket = 0;
        QString file;
        SecretKey key;
        SearchRequest request;
        QDate today;
    };
    // The library is needed alone: returns once the connection is closed (a running search stopped, to run again
    // later); no search runs until resume().
    void hold();
    void resume(const QString& file, const SecretKey& key);
    void run();
    std::optional<QList<SnippetListEntry>> search(const Job& job);
    void deliver(quint64 ticket);
    std::optional<SnippetSearchAnswer> takeAnswer(); // with m_mutex held

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_answerReady;
    std::condition_variable m_closed;
    std::optional<Job> m_pending;
    std::optional<SnippetSearchAnswer> m_answer;
    quint64 m_latest = 0;
    bool m_busy = false;
    bool m_closeWanted = false;
    int m_held = 0;
    bool m_quit = false;
    int m_connectionsEntry = 0;
    std::atomic<bool> m_stop{false};
    std::function<void(const std::atomic<bool>&)> m_startHook;
    std::thread m_thread;

    // The worker thread's own.
    std::unique_ptr<SQLiteDatabase> m_connection;
};
