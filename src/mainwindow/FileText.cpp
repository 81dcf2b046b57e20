#include "mainwindow/FileText.h"

#include "ui/FileNameLines.h"

#include <QDir>
#include <QStringDecoder>
#include <QtEndian>
#include <optional>

namespace FileText {

namespace {
struct Mark {
    const char* bytes;
    qsizetype size;
    QStringConverter::Encoding encoding;
};

// UTF-32 LE before UTF-16 LE: its mark begins with the other's.
constexpr Mark marks[] = {
    {"\xEF\xBB\xBF", 3, QStringConverter::Utf8},        {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE},
    {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE}, {"\xFE\xFF", 2, QStringConverter::Utf16BE},
    {"\xFF\xFE", 2, QStringConverter::Utf16LE},
};

bool isUtf32(QStringConverter::Encoding encoding) {
    return encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE;
}

bool holdsWholeUtf32(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    if (bytes.size() % 4 != 0)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        const char32_t value = encoding == QStringConverter::Utf32LE ? qFromLittleEndian<quint32>(data + i)
                                                                     : qFromBigEndian<quint32>(data + i);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
    }
    return true;
}

// Every character as the bytes give it, a U+FEFF inside the text included; nothing when they are not valid in
// the encoding. The decoder reports bad UTF-8 only: without an error it turns an odd UTF-16 byte into U+FFFD,
// passes lone surrogates through and makes surrogates of UTF-32 values above U+10FFFF.
std::optional<QString> decoded(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    const bool utf16 = encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE;
    if ((utf16 && bytes.size() % 2 != 0) || (isUtf32(encoding) && !holdsWholeUtf32(bytes, encoding)))
        return std::nullopt;
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || (utf16 && !QStringView(text).isValidUtf16()))
        return std::nullopt;
    return text;
}
} // namespace

Decoded decode(const QByteArray& bytes) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QByteArrayView text(bytes);
    for (const Mark& mark : marks) {
        if (bytes.startsWith(QByteArrayView(mark.bytes, mark.size))) {
            encoding = mark.encoding;
            text = text.sliced(mark.size);
            break;
        }
    }
    if (std::optional<QString> valid = decoded(text, encoding))
        return {std::move(*valid), false};
    return {QString::fromLatin1(bytes), true};
}

QString latin1Message(const QStringList& files) {
    QStringList names;
    for (const QString& file : files)
        names << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(file));
    return (files.size() == 1
                ? QStringLiteral("A file was read as Latin-1\n\nIt is not UTF-8 text, so each of its bytes "
                                 "became one character:\n\n")
                : QStringLiteral("%1 files were read as Latin-1\n\nThey are not UTF-8 text, so each of "
                                 "their bytes became one character:\n\n")
                      .arg(files.size())) +
           FileNameLines::join(names);
}

} // namespace FileText
