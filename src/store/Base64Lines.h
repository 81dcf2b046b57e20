#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Base64 the way the library stores texts: standard RFC 4648 alphabet, broken into lines of
// 76 characters joined by "\n". Readers skip line breaks of either kind, so values written by
// other builds with "\r\n" read back the same.
namespace Base64Lines {

inline constexpr qsizetype lineLength = 76;

QString encode(QByteArrayView bytes);
QByteArray decode(QStringView base64);

// The text's UTF-8 bytes, encoded; and back.
QString encodeText(const QString& text);
QString decodeText(QStringView base64);

} // namespace Base64Lines
