#include "platform/CaseFoldingLike.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// "_" and "%" in a pattern. No character decodes to these values.
constexpr char32_t anyOne = 0xFFFFFFFF;
constexpr char32_t anyRun = 0xFFFFFFFE;
// "_" among a pattern's bytes: a byte that is not ASCII, so no text byte that meets it in place of "_" folds to it.
constexpr unsigned char anyOneByte = 0xFF;
// No escape character.
constexpr char32_t noEscape = 0xFFFFFFFF;

// Decodes as QString::fromUtf8 does, so a search sees the characters the editor shows: a character only from its
// shortest complete form, below U+110000 and not a surrogate; every other byte outside ASCII is U+FFFD by itself,
// and reading goes on at the next byte. The text's NUL ends a sequence like any byte that does not continue it.
char32_t readCharacter(const unsigned char*& z) {
    const unsigned char lead = *z++;
    if (lead < 0x80)
        return lead;
    int following = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < following; ++k) {
        if ((z[k] & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (z[k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    z += following;
    return c;
}

char32_t asciiFolded(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Each character as QString::toCaseFolded folds it. Latin, Greek and Cyrillic come from a table: asking Qt for every
// character of a text costs more than decoding it.
char32_t folded(char32_t c) {
    if (c < 0x80)
        return asciiFolded(c);
    if (c < 0x800) {
        static const auto twoByteLetters = [] {
            std::array<char32_t, 0x800> table{};
            for (char32_t k = 0; k < table.size(); ++k)
                table[k] = QChar::toCaseFolded(k);
            return table;
        }();
        return twoByteLetters[c];
    }
    return QChar::toCaseFolded(c);
}

// A run of pattern units, such as one between "%"; first and last are its outermost units other than "_".
struct Piece {
    size_t start = 0;
    size_t length = 0;
    size_t first = 0;
    size_t last = 0;
    bool literal = false;
};

// A pattern read once for all the texts of a statement.
struct Pattern {
    explicit Pattern(const char* text, char32_t escape = noEscape);

    std::string source;
    char32_t escape = noEscape;
    // Ends in the escape character, which then escapes nothing: as in SQLite, no text matches.
    bool matchesNothing = false;
    std::vector<char32_t> units; // folded; "_" is anyOne and "%" anyRun, unless escaped
    std::vector<Piece> pieces;
    // The units as bytes, "_" as anyOneByte; all of them stand for their unit when asciiUnits.
    std::string bytes;
    bool asciiUnits = true;
    // ASCII without "_": its bytes match a UTF-8 text's bytes, as in UTF-8 an ASCII byte is always that character.
    bool plain = true;
    bool hasK = false;
    bool hasS = false;
    // Runs of units that only their own ASCII byte, in either case, can match: not "k" and "s", which the Kelvin sign
    // and the long s fold into. A matching text holds each of them in this order, so most texts are refused
    // without being decoded.
    std::vector<Piece> ownBytes;
    // The run of such units that each piece starts with, if any.
    std::vector<Piece> leads;
    // Ends in "%", and each piece between "%" starts with such a unit: a text's characters need reading only where
    // those units are.
    bool byCharacters = false;
};

Pattern::Pattern(const char* text, char32_t escapeCharacter) : source(text), escape(escapeCharacter) {
    const auto* z = reinterpret_cast<const unsigned char*>(text);
    while (*z) {
        const char32_t c = readCharacter(z);
        if (c == escape) {
            if (!*z) {
                matchesNothing = true;
                break;
            }
            units.push_back(folded(readCharacter(z)));
        } else {
            units.push_back(c == '_' ? anyOne : c == '%' ? anyRun : folded(c));
        }
    }
    for (const char32_t u : units) {
        plain = plain && (u < 0x80 || u == anyRun);
        asciiUnits = asciiUnits && (u < 0x80 || u == anyOne || u == anyRun);
        bytes.push_back(static_cast<char>(u == anyOne ? anyOneByte : u == anyRun ? '%' : u));
        hasK = hasK || u == 'k';
        hasS = hasS || u == 's';
    }
    size_t start = 0;
    for (size_t i = 0; i <= units.size(); ++i) {
        if (i == units.size() || units[i] == anyRun) {
            Piece piece{start, i - start};
            for (size_t k = 0; k < piece.length; ++k) {
                if (units[start + k] != anyOne) {
                    piece.first = piece.literal ? piece.first : k;
                    piece.last = k;
                    piece.literal = true;
                }
            }
            pieces.push_back(piece);
            start = i + 1;
        }
    }
    const auto ownByte = [](char32_t u) {
        return u < 0x80 && u != 'k' && u != 's';
    };
    for (size_t i = 0; i < units.size();) {
        size_t length = 0;
        while (i + length < units.size() && ownByte(units[i + length]))
            ++length;
        if (length > 0)
            ownBytes.push_back({i, length, 0, length - 1, true});
        i += length + 1;
    }
    byCharacters = pieces.size() > 1 && pieces.back().length == 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        size_t length = 0;
        while (length < pieces[k].length && ownByte(units[pieces[k].start + length]))
            ++length;
        leads.push_back({pieces[k].start, length, 0, length > 0 ? length - 1 : 0, length > 0});
        byCharacters = byCharacters && (k == 0 || k + 1 == pieces.size() || length > 0);
    }
}

// One unit of a pattern against one of a text: bytes of a pattern whose units are all ASCII, against raw bytes where
// "_" only ever meets a text of ASCII; or folded characters against a decoded, folded text.
bool sameUnit(unsigned char piece, unsigned char text) {
    return piece == anyOneByte || piece == asciiFolded(text);
}

bool sameUnit(char32_t piece, char32_t foldedText) {
    return piece == anyOne || piece == foldedText;
}

template <typename Unit> bool matchesAt(const Unit* text, const Unit* piece, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (!sameUnit(piece[i], text[i]))
            return false;
    }
    return true;
}

constexpr size_t notFound = static_cast<size_t>(-1);

// Steps between two reads of the stop flag: cheap, and still far below a tenth of a second.
constexpr unsigned stepsPerCheck = 0x1000;

bool stopped(const std::atomic<bool>* stop, unsigned& steps, unsigned by = 1) {
    const unsigned before = steps;
    steps += by;
    return stop && (before / stepsPerCheck != steps / stepsPerCheck) && stop->load(std::memory_order_relaxed);
}

#if defined(__SSE2__)
// Which of the next 16 places hold a piece's first and last units, letters in either case: only there can the piece
// match.
class ByteProbe {
public:
    static constexpr size_t width = 16;

    ByteProbe(const unsigned char* piece, const Piece& shape)
        : m_first(shape.first), m_last(shape.last), m_firstWanted(_mm_set1_epi8(char(piece[shape.first]))),
          m_firstCase(caseBit(piece[shape.first])), m_lastWanted(_mm_set1_epi8(char(piece[shape.last]))),
          m_lastCase(caseBit(piece[shape.last])) {}

    uint32_t operator()(const unsigned char* at) const {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m_first));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m_last));
        return static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(firsts, m_firstCase), m_firstWanted),
                                            _mm_cmpeq_epi8(_mm_or_si128(lasts, m_lastCase), m_lastWanted))));
    }

private:
    // Setting this bit makes an upper-case ASCII letter lower-case and leaves a lower-case one as it is.
    static __m128i caseBit(unsigned char unit) { return _mm_set1_epi8(char(unit >= 'a' && unit <= 'z' ? 0x20 : 0)); }

    size_t m_first;
    size_t m_last;
    __m128i m_firstWanted;
    __m128i m_firstCase;
    __m128i m_lastWanted;
    __m128i m_lastCase;
};

// The same for the next 4 places of a decoded text, which is folded already.
class CharacterProbe {
public:
    static constexpr size_t width = 4;

    CharacterProbe(const char32_t* piece, const Piece& shape)
        : m_first(shape.first), m_last(shape.last), m_firstWanted(_mm_set1_epi32(int(piece[shape.first]))),
          m_lastWanted(_mm_set1_epi32(int(piece[shape.last]))) {}

    uint32_t operator()(const char32_t* at) const {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m_first));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m_last));
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(
            _mm_and_si128(_mm_cmpeq_epi32(firsts, m_firstWanted), _mm_cmpeq_epi32(lasts, m_lastWanted)))));
    }

private:
    size_t m_first;
    size_t m_last;
    __m128i m_firstWanted;
    __m128i m_lastWanted;
};
#endif

// The leftmost place in [from, end - piece length] where the piece matches; notFound, or nothing when stopped.
template <typename Unit>
std::optional<size_t> findPiece(const Unit* t, size_t from, size_t end, const Unit* piece, const Piece& shape,
                                const std::atomic<bool>* stop, unsigned& steps) {
    if (from + shape.length > end)
        return notFound;
    if (!shape.literal)
        return from;
    const size_t lastStart = end - shape.length;
    size_t position = from;
#if defined(__SSE2__)
    using Probe = std::conditional_t<sizeof(Unit) == 1, ByteProbe, CharacterProbe>;
    constexpr size_t width = Probe::width;
    const Probe probe(piece, shape);
    const auto firstMatch = [&](uint32_t found, size_t at) {
        for (; found; found &= found - 1) {
            const size_t place = at + static_cast<size_t>(std::countr_zero(found));
            if (matchesAt(t + place, piece, shape.length))
                return place;
        }
        return notFound;
    };
    // The last load ends at the last unit of a piece at lastStart, within the text.
    const size_t places = lastStart + 1;
    while (position + 2 * width <= places) {
        const size_t stretchStart = position;
        const size_t stretchEnd = std::min(places, position + stepsPerCheck);
        for (; position + 2 * width <= stretchEnd; position += 2 * width) {
            const uint32_t found = probe(t + position) | probe(t + position + width) << width;
            if (const size_t place = found ? firstMatch(found, position) : notFound; place != notFound)
                return place;
        }
        if (stopped(stop, steps, unsigned(position - stretchStart)))
            return std::nullopt;
    }
#endif
    for (; position <= lastStart; ++position) {
        if (stopped(stop, steps))
            return std::nullopt;
        if (sameUnit(piece[shape.first], t[position + shape.first]) && matchesAt(t + position, piece, shape.length))
            return position;
    }
    return notFound;
}

// A text's bytes, all there at once.
class WholeText {
public:
    WholeText(const unsigned char* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
    const unsigned char* units() const { return m_bytes; }
    size_t extendTo(size_t) const { return m_length; }
    bool complete() const { return true; }

private:
    const unsigned char* m_bytes;
    size_t m_length;
};

// A text's characters, folded, decoded only as far as a match needs them: a pattern that ends in "%" is often
// answered in a text's first lines.
class DecodedText {
public:
    DecodedText(const unsigned char* bytes, size_t length, std::vector<char32_t>& buffer)
        : m_next(bytes), m_end(bytes + length) {
        // A text has no more characters than bytes.
        if (buffer.size() < length)
            buffer.resize(length);
        m_units = buffer.data();
    }
    const char32_t* units() const { return m_units; }
    // How many characters are ready once at least `wanted` are, or all there are.
    size_t extendTo(size_t wanted) {
        const unsigned char* z = m_next;
        size_t count = m_count;
        while (count < wanted && z < m_end) {
#if defined(__SSE2__)
            // Sixteen bytes at once while they are ASCII; where they are not, those sixteen one by one.
            if (m_end - z >= 16 && wanted - count >= 16) {
                const __m128i ascii = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z));
                if (_mm_movemask_epi8(ascii) == 0) {
                    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(ascii, _mm_set1_epi8('A' - 1)),
                                                        _mm_cmplt_epi8(ascii, _mm_set1_epi8('Z' + 1)));
                    const __m128i lower = _mm_add_epi8(ascii, _mm_and_si128(upper, _mm_set1_epi8('a' - 'A')));
                    const __m128i zero = _mm_setzero_si128();
                    const __m128i low = _mm_unpacklo_epi8(lower, zero);
                    const __m128i high = _mm_unpackhi_epi8(lower, zero);
                    auto* out = reinterpret_cast<__m128i*>(m_units + count);
                    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
                    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
                    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
                    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
                    z += 16;
                    count += 16;
                    continue;
                }
            }
#endif
            for (const unsigned char* window = std::min(z + 16, m_end); z < window && count < wanted; ++count)
                m_units[count] = *z < 0x80 ? asciiFolded(*z++) : folded(readCharacter(z));
        }
        m_next = z;
        m_count = count;
        return count;
    }
    bool complete() const {
        return m_next == m_end;
    }

private:
    const unsigned char* m_next;
    // The text's end, at its first NUL, where a character's trailing bytes stop too.
    const unsigned char* m_end;
    char32_t* m_units = nullptr;
    size_t m_count = 0;
};

// The pattern is pieces between "%"; with "_" the only other wildcard, taking each middle piece at its leftmost
// place never loses a match, so there is no backtracking.
template <typename Unit, typename Text>
std::optional<bool> matchPieces(const Pattern& pattern, const Unit* p, Text& text, const std::atomic<bool>* stop) {
    const std::vector<Piece>& pieces = pattern.pieces;
    const Piece& first = pieces.front();
    const Piece& last = pieces.back();
    const Unit* t = text.units();
    // Only where the pattern ends in "%" can it be answered before the text's end is known.
    const bool openEnd = pieces.size() > 1 && last.length == 0;
    size_t stretch = 256;
    size_t ready = text.extendTo(openEnd ? first.length + stretch : notFound);
    if (pieces.size() == 1)
        return ready == first.length && matchesAt(t, p, ready);
    if (ready < first.length + last.length || !matchesAt(t, p + first.start, first.length) ||
        !matchesAt(t + ready - last.length, p + last.start, last.length))
        return false;
    size_t position = first.length;
    unsigned steps = 0;
    for (size_t k = 1; k + 1 < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        for (size_t from = position;;) {
            const size_t end = ready - last.length;
            const std::optional<size_t> found = findPiece(t, from, end, p + piece.start, piece, stop, steps);
            if (!found)
                return std::nullopt;
            if (*found != notFound) {
                position = *found + piece.length;
                break;
            }
            if (text.complete())
                return false;
            // Every place that ends within what is ready has been tried.
            if (end >= from + piece.length)
                from = end - piece.length + 1;
            stretch *= 2;
            ready = text.extendTo(ready + stretch);
        }
    }
    return true;
}

bool isAscii(const unsigned char* text, size_t length) {
    // Blocks without an early exit inside, so the compiler can do each in a few wide steps.
    constexpr size_t block = 256;
    size_t i = 0;
    for (; i + block <= length; i += block) {
        unsigned char any = 0;
        for (size_t k = 0; k < block; ++k)
            any |= text[i + k];
        if (any >= 0x80)
            return false;
    }
    unsigned char any = 0;
    for (; i < length; ++i)
        any |= text[i];
    return any < 0x80;
}

// Where a piece's characters, read from `at` on, end; notFound where they differ.
size_t charactersAt(const unsigned char* t, size_t length, size_t at, const char32_t* piece, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        if (at >= length)
            return notFound;
        const unsigned char* z = t + at;
        if (!sameUnit(piece[k], *z < 0x80 ? asciiFolded(*z++) : folded(readCharacter(z))))
            return notFound;
        at = size_t(z - t);
    }
    return at;
}

// A byCharacters pattern in a text's bytes. An ASCII byte is always a character of its own, so the places where a
// piece's leading units are, found byte by byte, are the only ones it can start at.
std::optional<bool> matchCharacters(const Pattern& pattern, const unsigned char* t, size_t length,
                                    const std::atomic<bool>* stop) {
    const char32_t* units = pattern.units.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(pattern.bytes.data());
    const Piece& first = pattern.pieces.front();
    size_t position = charactersAt(t, length, 0, units + first.start, first.length);
    unsigned steps = 0;
    for (size_t k = 1; position != notFound && k + 1 < pattern.pieces.size(); ++k) {
        const Piece& piece = pattern.pieces[k];
        const Piece& lead = pattern.leads[k];
        for (size_t from = position;; from = position + 1) {
            const std::optional<size_t> found = findPiece(t, from, length, bytes + lead.start, lead, stop, steps);
            if (!found)
                return std::nullopt;
            if (*found == notFound)
                return false;
            position = *found;
            if (const size_t after = charactersAt(t, length, position, units + piece.start, piece.length);
                after != notFound) {
                position = after;
                break;
            }
        }
    }
    return position != notFound;
}

std::optional<bool> match(const Pattern& pattern, const char* text, const std::atomic<bool>* stop,
                          std::vector<char32_t>& decoded) {
    if (pattern.matchesNothing)
        return false;
    const std::string_view textBytes(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(textBytes.data());
    const auto* units = reinterpret_cast<const unsigned char*>(pattern.bytes.data());
    WholeText whole(bytes, textBytes.size());
    if (pattern.plain) {
        const std::optional<bool> matched = matchPieces(pattern, units, whole, stop);
        if (!matched || *matched)
            return matched;
        // Two characters outside ASCII fold into it: the Kelvin sign to "k" and the long s to "s", each read from
        // its shortest form only. Only a text that holds one of them, searched for that letter, can match the
        // decoded way where its bytes did not.
        const bool foldsIntoPattern = (pattern.hasK && textBytes.find("\xE2\x84\xAA") != textBytes.npos) ||
                                      (pattern.hasS && textBytes.find("\xC5\xBF") != textBytes.npos);
        if (!foldsIntoPattern)
            return false;
    } else if (isAscii(bytes, textBytes.size())) {
        // Each byte is a character, so "_" takes one byte; and no ASCII character folds to one outside ASCII.
        if (!pattern.asciiUnits)
            return false;
        return matchPieces(pattern, units, whole, stop);
    } else if (pattern.byCharacters) {
        return matchCharacters(pattern, bytes, textBytes.size(), stop);
    }

    size_t from = 0;
    unsigned steps = 0;
    for (const Piece& stretch : pattern.ownBytes) {
        const std::optional<size_t> found =
            findPiece(bytes, from, textBytes.size(), units + stretch.start, stretch, stop, steps);
        if (!found)
            return std::nullopt;
        if (*found == notFound)
            return false;
        from = *found + stretch.length;
    }
    DecodedText characters(bytes, textBytes.size(), decoded);
    return matchPieces(pattern, pattern.units.data(), characters, stop);
}

// Kept between calls: a search decodes one text per row.
std::optional<bool> matchKeepingBuffer(const Pattern& pattern, const char* text, const std::atomic<bool>* stop) {
    thread_local std::vector<char32_t> decoded;
    const std::optional<bool> matched = match(pattern, text, stop, decoded);
    // A huge snippet's buffer is not kept for the life of the thread.
    if (decoded.capacity() > (1u << 20))
        std::vector<char32_t>().swap(decoded);
    return matched;
}

// "text LIKE pattern", and with ESCAPE the three-argument form, whose escape character makes the next character of
// the pattern stand for itself.
void like(sqlite3_context* context, int count, sqlite3_value** arguments) {
    const auto* stop = static_cast<const std::atomic<bool>*>(sqlite3_user_data(context));
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[1]));
    if (sqlite3_value_bytes(arguments[0]) >
        sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    char32_t escape = noEscape;
    if (count == 3) {
        const auto* escapeText = sqlite3_value_text(arguments[2]);
        if (!escapeText)
            return; // NULL, as SQLite answers
        const unsigned char* z = escapeText;
        escape = *z ? readCharacter(z) : noEscape;
        if (escape == noEscape || *z) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    if (!pattern || !text)
        return; // NULL, as SQLite answers
    if (stop && stop->load(std::memory_order_relaxed)) {
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        return;
    }
    // The pattern is read once per statement: SQLite keeps it beside a constant argument, and drops it when the
    // argument may change.
    auto* prepared = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<Pattern> made;
    if (!prepared || prepared->source != pattern || prepared->escape != escape) {
        made = std::make_unique<Pattern>(pattern, escape);
        prepared = made.get();
    }
    const std::optional<bool> matched = matchKeepingBuffer(*prepared, text, stop);
    if (made)
        sqlite3_set_auxdata(context, 0, made.release(), [](void* kept) { delete static_cast<Pattern*>(kept); });
    if (!matched)
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    else
        sqlite3_result_int(context, *matched ? 1 : 0);
}

} // namespace

std::optional<bool> CaseFoldingLike::matches(const char* pattern, const char* text, const std::atomic<bool>* stop) {
    return matchKeepingBuffer(Pattern(pattern), text, stop);
}

bool CaseFoldingLike::install(sqlite3* connection, const std::atomic<bool>* stop) {
    if (!connection)
        return false;
    for (const int count : {2, 3}) {
        if (sqlite3_create_function_v2(connection, "like", count, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       const_cast<std::atomic<bool>*>(stop), like, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}
