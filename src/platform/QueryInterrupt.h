#pragma once

#include <atomic>

struct sqlite3;

// Lets another thread stop what one connection runs. SQLite checks its interrupt only between steps, so the
// connection's LIKE (CaseFoldingLike), which works inside a single step, watches the same flag.
class QueryInterrupt {
public:
    // While *stop is true, the connection's running and next statements fail with an interrupt. The flag must outlive
    // the connection.
    static bool install(sqlite3* connection, const std::atomic<bool>* stop);
};
