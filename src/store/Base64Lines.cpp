/*
 * Converts bytes to line-wrapped Base64 and back; the text functions add a UTF-8 step around the
 * byte functions.
 */
#include "store/Base64Lines.h"

namespace Base64Lines {

QString encode(QByteArrayView bytes) {
    const QByteArray flat = bytes.toByteArray().toBase64();
    QByteArray wrapped;
    wrapped.reserve(flat.size() + flat.size() / lineLength);
    // 100 bytes give 136 characters: a line of 76, a break and a line of 60, with no break at the
    // end.
    for (qsizetype start = 0; start < flat.size(); start += lineLength) {
        if (start > 0)
            wrapped.append('\n');
        wrapped.append(flat.constData() + start, qMin(lineLength, flat.size() - start));
    }
    return QString::fromLatin1(wrapped);
}

QByteArray decode(QStringView base64) {
    QByteArray compact = base64.toLatin1();
    compact.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return QByteArray::fromBase64(compact);
}

QString encodeText(const QString& text) {
    return encode(text.toUtf8());
}

QString decodeText(QStringView base64) {
    return QString::fromUtf8(decode(base64));
}

} // namespace Base64Lines
