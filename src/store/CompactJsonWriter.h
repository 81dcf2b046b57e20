#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// Appends compact JSON (no white space between tokens) to a byte buffer, one token at a time, so a
// large document can be written out piece by piece. Strings are escaped as the library's JSON
// export always wrote them: "/" as "\/", and control, invisible and format characters as "\u"
// with four upper-case hexadecimal digits; every other character is plain UTF-8.
class CompactJsonWriter {
public:
    explicit CompactJsonWriter(QByteArray& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member name inside an object; its value follows.
    void key(QByteArrayView utf8);
    void string(const QString& text);
    // Bytes that are not valid UTF-8 are read the way QString reads them (U+FFFD for each fault).
    void string(QByteArrayView utf8);

    // Appends the quoted, escaped form of a string.
    static void appendString(QByteArray& out, QByteArrayView utf8);

private:
    void beforeValue();

    QByteArray& m_out;
    // One entry per open object or array: whether it has a member yet.
    std::vector<bool> m_hasMember;
    bool m_afterKey = false;
};
