/*
 * Connects one stop flag to a connection's progress handler and to its LIKE; both only read the
 * flag, and its owner sets it.
 */
#include "platform/QueryInterrupt.h"

#include "platform/CaseFoldingLike.h"

#include <sqlcipher/sqlite3.h>

namespace {

int stopRequested(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

bool QueryInterrupt::install(sqlite3* connection, const std::atomic<bool>* stop) {
    if (!connection || !stop)
        return false;
    // SQLite calls the handler about every 1000 steps of its virtual machine, and an answer other
    // than 0 ends the statement.
    sqlite3_progress_handler(connection, 1000, stopRequested, const_cast<std::atomic<bool>*>(stop));
    return CaseFoldingLike::install(connection, stop);
}
