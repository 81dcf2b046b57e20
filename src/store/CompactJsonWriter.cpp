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

// What a byte asks of the escaper when a character starts with it.
enum ByteClass : unsigned char { Plain, Special, CheckSequence, SkipSequence2, SkipSequence3, SkipSequence4 };

constexpr std::array<ByteClass, 256> byteClasses() {
    std::array<ByteClass, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20 || b == '"' || b == '\\' || b == '/' || b == 0x7F)
            classes[b] = Special;
        else if (b < 0x80)
            classes[b] = Plain;
        else if (b < 0xE0)
            classes[b] = SkipSequence2;
        else if (b < 0xF0)
            classes[b] = SkipSequence3;
        else
            classes[b] = SkipSequence4;
    }
    // Only sequences starting with these bytes can encode a character that is escaped:
    // U+00AD, U+0600-0604, U+070F, U+17B4-17B5, U+2000-U+2FFF and U+F000-U+FFFF.
    for (int b : {0xC2, 0xD8, 0xDC, 0xE1, 0xE2, 0xEF})
        classes[b] = CheckSequence;
    return classes;
}

constexpr std::array<ByteClass, 256> byteClass = byteClasses();

// The length of a sequence whose first byte is not ASCII.
int sequenceLength(unsigned char lead) {
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char32_t decodeSequence(const unsigned char* p, int length) {
    switch (length) {
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    }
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

// The input must be valid UTF-8, so every sequence is complete and no longer than four bytes.
// Output goes straight into the buffer, a slice of input at a time, sized for the worst case.
void appendEscapedValidUtf8(QByteArray& out, QByteArrayView utf8) {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    constexpr qsizetype slice = 1 << 16;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype limit = std::min(size, i + slice);
        const qsizetype start = out.size();
        // Six bytes out for each byte in at most; the last sequence may run three bytes past the limit.
        out.resize(start + (limit - i + 3) * 6);
        char* o = out.data() + start;
        while (i < limit) {
            const unsigned char lead = in[i];
            switch (byteClass[lead]) {
            case Plain:
                *o++ = char(lead);
                ++i;
                break;
            case SkipSequence2:
            case SkipSequence3:
            case SkipSequence4: {
                const int length = sequenceLength(lead);
                std::memcpy(o, in + i, size_t(length));
                o += length;
                i += length;
                break;
            }
            case Special:
                if (const char* escape = shortEscape(lead)) {
                    *o++ = escape[0];
                    *o++ = escape[1];
                } else {
                    o = writeUnicodeEscape(o, lead);
                }
                ++i;
                break;
            case CheckSequence: {
                const int length = sequenceLength(lead);
                const char32_t c = decodeSequence(in + i, length);
                if (needsUnicodeEscape(c)) {
                    o = writeUnicodeEscape(o, c);
                } else {
                    std::memcpy(o, in + i, size_t(length));
                    o += length;
                }
                i += length;
                break;
            }
            }
        }
        out.resize(o - out.constData());
    }
}

} // namespace

void CompactJsonWriter::appendString(QByteArray& out, QByteArrayView utf8) {
    out.append('"');
    if (utf8.isValidUtf8())
        appendEscapedValidUtf8(out, utf8);
    else
        appendEscapedValidUtf8(out, QString::fromUtf8(utf8).toUtf8());
    out.append('"');
}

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
