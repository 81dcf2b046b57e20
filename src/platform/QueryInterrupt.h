#pragma once

#include <atomic>
#include <optional>

struct sqlite3;

// Lets another thread stop what one connection runs. SQLite checks its interrupt only between steps, and its own
// LIKE backtracks inside a single text ("e%e%zq" spends seconds on one 20 KB snippet), so the connection also gets
// a LIKE that matches in a few passes and watches the same flag. That LIKE folds letter case in every script, with
// ESCAPE too, and every connection gets it, so searches and completions answer alike on each.
class QueryInterrupt {
public:
    // While *stop is true, the connection's running and next statements fail with an interrupt. The flag must outlive
    // the connection.
    static bool install(sqlite3* connection, const std::atomic<bool>* stop);
    // Only the LIKE, with and without ESCAPE, watching stop when one is given.
    static bool installLike(sqlite3* connection, const std::atomic<bool>* stop = nullptr);

    // "text LIKE pattern" without ESCAPE: "%" any run, "_" one character, letters equal when QString::toCaseFolded
    // makes them equal, both texts ending at their first NUL. For ASCII texts and patterns, SQLite's own answer.
    // Nothing when stopped meanwhile.
    // Both texts are read as QString::fromUtf8 reads them, the same way on every path: a character only from its
    // shortest complete UTF-8 form (not a surrogate, not beyond U+10FFFF); any other byte outside ASCII, such as an
    // overlong form's, a stray continuation byte or a cut-off sequence's, is one U+FFFD by itself. So an overlong
    // Kelvin sign is four U+FFFD, neither "k" nor one "_", and SQLite's own LIKE, which reads those forms
    // otherwise, may count "_" differently on such malformed texts.
    static std::optional<bool> likeMatches(const char* pattern, const char* text,
                                           const std::atomic<bool>* stop = nullptr);
};
