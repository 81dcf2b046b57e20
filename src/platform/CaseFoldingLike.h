#pragma once

#include <atomic>
#include <optional>

struct sqlite3;

// The LIKE every connection of ours uses in place of SQLite's own. It folds letter case in every script, with ESCAPE
// too, so searches and completions answer alike on each connection; and it matches in a few passes, where SQLite's
// own backtracks inside a single text ("e%e%zq" spends seconds on one 20 KB snippet), watching a stop flag as it goes.
namespace CaseFoldingLike {

// Registers "like" with two and three arguments. While *stop is true, a match under way fails with an interrupt; the
// flag, when given, must outlive the connection.
bool install(sqlite3* connection, const std::atomic<bool>* stop = nullptr);

// "text LIKE pattern" without ESCAPE: "%" any run, "_" one character, letters equal when QString::toCaseFolded
// makes them equal, both texts ending at their first NUL. For ASCII texts and patterns, SQLite's own answer.
// Nothing when stopped meanwhile.
// Both texts are read as QString::fromUtf8 reads them, the same way on every path: a character only from its
// shortest complete UTF-8 form (not a surrogate, not beyond U+10FFFF); any other byte outside ASCII, such as an
// overlong form's, a stray continuation byte or a cut-off sequence's, is one U+FFFD by itself. So an overlong
// Kelvin sign is four U+FFFD, neither "k" nor one "_", and SQLite's own LIKE, which reads those forms
// otherwise, may count "_" differently on such malformed texts.
std::optional<bool> matches(const char* pattern, const char* text, const std::atomic<bool>* stop = nullptr);

} // namespace CaseFoldingLike
