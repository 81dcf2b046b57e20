#include "store/CompactJsonWriter.h"

namespace {

bool needsUnicodeEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || c == 0xAD || (c >= 0x600 && c <= 0x604) || c == 0x70F ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x200C && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF);
}

void appendUnicodeEscape(QByteArray& out, char32_t c) {
    static const char hex[] = "0123456789ABCDEF";
    const char escape[] = {'\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]};
    out.append(escape, sizeof escape);
}

// Valid UTF-8 only: the length of the sequence that starts with this byte.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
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

void appendEscapedValidUtf8(QByteArray& out, QByteArrayView utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype plainFrom = 0;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        const int length = sequenceLength(lead);
        const char* shortEscape = nullptr;
        bool escape = false;
        if (length == 1) {
            switch (lead) {
            case '"':
                shortEscape = "\\\"";
                break;
            case '\\':
                shortEscape = "\\\\";
                break;
            case '/':
                shortEscape = "\\/";
                break;
            case '\b':
                shortEscape = "\\b";
                break;
            case '\f':
                shortEscape = "\\f";
                break;
            case '\n':
                shortEscape = "\\n";
                break;
            case '\r':
                shortEscape = "\\r";
                break;
            case '\t':
                shortEscape = "\\t";
                break;
            default:
                escape = needsUnicodeEscape(lead);
            }
            escape = escape || shortEscape;
        } else {
            escape = needsUnicodeEscape(decodeSequence(bytes + i, length));
        }
        if (escape) {
            out.append(utf8.data() + plainFrom, i - plainFrom);
            if (shortEscape)
                out.append(shortEscape, 2);
            else
                appendUnicodeEscape(out, length == 1 ? char32_t(lead) : decodeSequence(bytes + i, length));
            plainFrom = i + length;
        }
        i += length;
    }
    out.append(utf8.data() + plainFrom, size - plainFrom);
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
