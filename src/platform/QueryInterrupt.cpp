#include "platform/QueryInterrupt.h"

#include <QChar>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <string_view>
#include <vector>

namespace {

// "_" in a pattern. Only malformed UTF-8 decodes to this value, and patterns come from Qt's text, which is well formed.
constexpr char32_t anyOne = 0xFFFFFFFF;

// Decodes as SQLite's own reader does, so "_" and letter case see the same characters.
char32_t readCharacter(const unsigned char*& z) {
    static const unsigned char leadBits[] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    char32_t c = *z++;
    if (c >= 0xc0) {
        c = leadBits[c - 0xc0];
        while ((*z & 0xc0) == 0x80)
            c = (c << 6) + (0x3f & *z++);
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
            c = 0xFFFD;
    }
    return c;
}

char32_t asciiFolded(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Each character as QString::toCaseFolded folds it.
char32_t folded(char32_t c) {
    return c < 0x80 ? asciiFolded(c) : QChar::toCaseFolded(c);
}

void decode(const char* text, std::vector<char32_t>& out) {
    out.clear();
    const auto* z = reinterpret_cast<const unsigned char*>(text);
    while (*z)
        out.push_back(readCharacter(z));
}

// One unit of a pattern against one of a text: "_" (only ever among decoded characters) takes any.
template <typename Unit> bool sameUnit(Unit piece, Unit text) {
    if constexpr (sizeof(Unit) == sizeof(char32_t)) {
        if (piece == anyOne)
            return true;
    }
    return piece == static_cast<Unit>(sizeof(Unit) == 1 ? asciiFolded(text) : folded(text));
}

template <typename Unit> bool matchesAt(const Unit* text, const Unit* piece, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (!sameUnit(piece[i], text[i]))
            return false;
    }
    return true;
}

// The pattern is pieces between "%"; with "_" the only other wildcard, taking each middle piece at its leftmost
// place never loses a match, so there is no backtracking.
template <typename Unit>
std::optional<bool> matchPieces(const Unit* p, size_t patternLength, const Unit* t, size_t textLength,
                                const std::atomic<bool>* stop) {
    std::vector<std::pair<size_t, size_t>> pieces; // start and length in p
    size_t start = 0;
    for (size_t i = 0; i <= patternLength; ++i) {
        if (i == patternLength || p[i] == '%') {
            pieces.emplace_back(start, i - start);
            start = i + 1;
        }
    }
    if (pieces.size() == 1)
        return textLength == patternLength && matchesAt(t, p, patternLength);

    const auto [firstStart, firstLength] = pieces.front();
    const auto [lastStart, lastLength] = pieces.back();
    if (textLength < firstLength + lastLength || !matchesAt(t, p + firstStart, firstLength) ||
        !matchesAt(t + textLength - lastLength, p + lastStart, lastLength))
        return false;
    size_t position = firstLength;
    const size_t end = textLength - lastLength;
    long steps = 0;
    for (size_t k = 1; k + 1 < pieces.size(); ++k) {
        const auto [pieceStart, length] = pieces[k];
        const Unit* piece = p + pieceStart;
        bool found = length == 0;
        for (; !found && position + length <= end; ++position) {
            // The flag is read every few thousand places: cheap, and still far below a tenth of a second.
            if (stop && (++steps & 0xFFF) == 0 && stop->load(std::memory_order_relaxed))
                return std::nullopt;
            if (sameUnit(piece[0], t[position]) && matchesAt(t + position, piece, length)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        position += length;
    }
    return true;
}

std::optional<bool> match(const char* pattern, const char* text, const std::atomic<bool>* stop,
                          std::vector<char32_t>& p, std::vector<char32_t>& t) {
    // A pattern of ASCII without "_" compares bytes as they are: in UTF-8 an ASCII byte is always that character,
    // so no text needs decoding.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pattern);
    size_t length = 0;
    bool plain = true;
    for (; bytes[length]; ++length)
        plain = plain && bytes[length] < 0x80 && bytes[length] != '_';
    thread_local std::vector<unsigned char> foldedPattern;
    if (plain) {
        foldedPattern.assign(bytes, bytes + length);
        for (unsigned char& c : foldedPattern)
            c = static_cast<unsigned char>(asciiFolded(c));
        // Two characters outside ASCII fold into it: the Kelvin sign to "k" and the long s to "s". Only a text
        // that holds one of them, searched for that letter, needs decoding.
        const std::string_view pieces(reinterpret_cast<const char*>(foldedPattern.data()), foldedPattern.size());
        const std::string_view textBytes(text);
        const bool foldsIntoPattern =
            (pieces.find('k') != pieces.npos && textBytes.find("\xE2\x84\xAA") != textBytes.npos) ||
            (pieces.find('s') != pieces.npos && textBytes.find("\xC5\xBF") != textBytes.npos);
        if (!foldsIntoPattern)
            return matchPieces(foldedPattern.data(), foldedPattern.size(),
                               reinterpret_cast<const unsigned char*>(textBytes.data()), textBytes.size(), stop);
    }

    p.clear();
    const auto* z = bytes;
    while (*z) {
        const char32_t c = readCharacter(z);
        p.push_back(c == '_' ? anyOne : folded(c));
    }
    decode(text, t);
    return matchPieces(p.data(), p.size(), t.data(), t.size(), stop);
}

} // namespace

std::optional<bool> QueryInterrupt::likeMatches(const char* pattern, const char* text, const std::atomic<bool>* stop) {
    // Kept between calls: a search decodes one text per row.
    thread_local std::vector<char32_t> p;
    thread_local std::vector<char32_t> t;
    const std::optional<bool> matched = match(pattern, text, stop, p, t);
    // A huge snippet's buffer is not kept for the life of the thread.
    if (t.capacity() > (1u << 20))
        std::vector<char32_t>().swap(t);
    return matched;
}

namespace {

int stopRequested(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

void like(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* stop = static_cast<const std::atomic<bool>*>(sqlite3_user_data(context));
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[1]));
    if (sqlite3_value_bytes(arguments[0]) >
        sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    if (!pattern || !text)
        return; // NULL, as SQLite answers
    if (stop && stop->load(std::memory_order_relaxed)) {
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        return;
    }
    const std::optional<bool> matched = QueryInterrupt::likeMatches(pattern, text, stop);
    if (!matched)
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    else
        sqlite3_result_int(context, *matched ? 1 : 0);
}

} // namespace

bool QueryInterrupt::install(sqlite3* connection, const std::atomic<bool>* stop) {
    if (!connection || !stop)
        return false;
    sqlite3_progress_handler(connection, 1000, stopRequested, const_cast<std::atomic<bool>*>(stop));
    return installLike(connection, stop);
}

bool QueryInterrupt::installLike(sqlite3* connection, const std::atomic<bool>* stop) {
    return connection && sqlite3_create_function_v2(connection, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                    const_cast<std::atomic<bool>*>(stop), like, nullptr, nullptr,
                                                    nullptr) == SQLITE_OK;
}
