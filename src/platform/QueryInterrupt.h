#pragma once

#include <atomic>
#include <optional>

struct sqlite3;

// Lets another thread stop what one connection runs. SQLite checks its interrupt only between steps, and its own
// LIKE backtracks inside a single text ("e%e%zq" spends seconds on one 20 KB snippet), so the connection also gets
// an equal LIKE that matches in a few passes and watches the same flag.
class QueryInterrupt {
public:
    // While *stop is true, the connection's running and next statements fail with an interrupt. The flag must outlive
    // the connection.
    static bool install(sqlite3* connection, const std::atomic<bool>* stop);

    // "text LIKE pattern" as SQLite answers it without ESCAPE: "%" any run, "_" one UTF-8 character, ASCII letters in
    // either case, both texts ending at their first NUL. Nothing when stopped meanwhile.
    static std::optional<bool> likeMatches(const char* pattern, const char* text,
                                           const std::atomic<bool>* stop = nullptr);
};
