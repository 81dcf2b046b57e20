/*
 * Builds JSON text in a buffer that the caller owns. Keys and values first pass beforeValue(),
 * which decides on the comma from two pieces of state: a stack with one flag per open container,
 * and the mark left by key(). String contents go through a table-driven escaper that copies plain
 * runs in bulk and decodes only sequences that could need an escape. Nothing checks the order of
 * calls, so begins and ends must pair up and a key must be followed by its value.
 */
#include "store/CompactJsonWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool needsUnicodeEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || c == 0xAD || (c >= 0x600 && c <= 0x604) || c == 0x70F ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x200C && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF);
}

char* writeUnicodeEscape(char* o, char32_t c) {
    static const char hex[] = "0123456789ABCDEF";
    *o++ = '\\';
    *o++ = 'u';
    *o++ = hex[(c >> 12) & 0xF];
    *o++ = hex[(c >> 8) & 0xF];
    *o++ = hex[(c >> 4) & 0xF];
    *o++ = hex[c & 0xF];
    return o;
}

// What a byte asks of the escaper. Continuation bytes of UTF-8 sequences are copied like ASCII.
enum ByteClass : unsigned char { Copy, Special, CheckSequence };

// Lead bytes of four-byte sequences stay Copy, so characters above U+FFFF are written unescaped.
constexpr std::array<ByteClass, 256> byteClasses() {
    std::array<ByteClass, 256> classes{};
    for (int b = 0; b < 0x20; ++b)
        classes[b] = Special;
    for (int b : {int('"'), int('\\'), int('/'), 0x7F})
        classes[b] = Special;
    // Only sequences starting with these bytes can encode a character that is escaped:
    // U+00AD, U+0600-0604, U+070F, U+17B4-17B5, U+2000-U+2FFF and U+F000-U+FFFF.
    for (int b : {0xC2, 0xD8, 0xDC, 0xE1, 0xE2, 0xEF})
        classes[b] = CheckSequence;
    return classes;
}

constexpr std::array<ByteClass, 256> byteClass = byteClasses();

// The bytes E2 80 A8 give 0x2000 | 0 | 0x28, which is U+2028.
char32_t decodeTwoOrThree(const unsigned char* p, int length) {
    if (length == 2)
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
}

const char* shortEscape(unsigned char c) {
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '/':
        return "\\/";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return nullptr;
    }
}

// The input must be valid UTF-8, so every sequence is complete. Output goes straight into the
// buffer, a slice of input at a time, sized for the worst case; runs that need nothing are copied whole.
void appendEscapedValidUtf8(QByteArray& out, QByteArrayView utf8) {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    constexpr qsizetype slice = 1 << 16;
    qsizetype i = 0;
    while (i < size) {
        // A slice may end inside a sequence that is being copied; the next slice then starts with
        // continuation bytes, which are Copy too.
        const qsizetype limit = std::min(size, i + slice);
        const qsizetype start = out.size();
        // Six bytes out for each byte in at most; the last sequence may run two bytes past the limit.
        out.resize(start + (limit - i + 2) * 6);
        char* o = out.data() + start;
        while (i < limit) {
            const qsizetype runStart = i;
            while (i < limit && byteClass[in[i]] == Copy)
                ++i;
            std::memcpy(o, in + runStart, size_t(i - runStart));
            o += i - runStart;
            if (i == limit)
                break;
            const unsigned char lead = in[i];
            if (byteClass[lead] == Special) {
                if (const char* escape = shortEscape(lead)) {
                    *o++ = escape[0];
                    *o++ = escape[1];
                } else {
                    o = writeUnicodeEscape(o, lead);
                }
                ++i;
                continue;
            }
            // The CheckSequence leads are C2, D8 and DC for two bytes and E1, E2 and EF for three,
            // so no other length occurs.
            const int length = lead < 0xE0 ? 2 : 3;
            const char32_t c = decodeTwoOrThree(in + i, length);
            if (needsUnicodeEscape(c)) {
                o = writeUnicodeEscape(o, c);
            } else {
                std::memcpy(o, in + i, size_t(length));
                o += length;
            }
            i += length;
        }
        // Cuts off the unused part of the worst-case space, so the next slice starts right after
        // the last byte written.
        out.resize(o - out.constData());
    }
}

} // namespace

// Invalid input takes a detour through QString, because the escaper reads the second and third
// byte of a sequence without checking that they exist.
void CompactJsonWriter::appendString(QByteArray& out, QByteArrayView utf8) {
    out.append('"');
    if (utf8.isValidUtf8())
        appendEscapedValidUtf8(out, utf8);
    else
        appendEscapedValidUtf8(out, QString::fromUtf8(utf8).toUtf8());
    out.append('"');
}

// For {"a":"x","b":"y"}, key a finds false and sets it to true, value x only clears m_afterKey,
// and key b finds true and writes the comma. At the top level the stack is empty and no comma is
// written.
void CompactJsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasMember.empty()) {
        if (m_hasMember.back())
            m_out.append(',');
        m_hasMember.back() = true;
    }
}

void CompactJsonWriter::beginObject() {
    beforeValue();
    m_out.append('{');
    // Pushed after beforeValue(), so that the comma and the flag it sets belong to the enclosing
    // container.
    m_hasMember.push_back(false);
}

void CompactJsonWriter::endObject() {
    m_hasMember.pop_back();
    m_out.append('}');
}

void CompactJsonWriter::beginArray() {
    beforeValue();
    m_out.append('[');
    m_hasMember.push_back(false);
}

void CompactJsonWriter::endArray() {
    m_hasMember.pop_back();
    m_out.append(']');
}

void CompactJsonWriter::key(QByteArrayView utf8) {
    beforeValue();
    appendString(m_out, utf8);
    m_out.append(':');
    m_afterKey = true;
}

void CompactJsonWriter::string(const QString& text) {
    string(QByteArrayView(text.toUtf8()));
}

void CompactJsonWriter::string(QByteArrayView utf8) {
    beforeValue();
    appendString(m_out, utf8);
}
