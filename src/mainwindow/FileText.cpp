#include "mainwindow/FileText.h"

#include "ui/FileNameLines.h"

#include <QDir>
#include <QStringDecoder>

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

// Every character as the bytes give it, a U+FEFF inside the text included.
QString decoded(QByteArrayView bytes, QStringConverter::Encoding encoding, bool* valid = nullptr) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (valid)
        *valid = !decoder.hasError();
    return text;
}
} // namespace

Decoded decode(const QByteArray& bytes) {
    for (const Mark& mark : marks) {
        const QByteArrayView head(mark.bytes, mark.size);
        if (bytes.startsWith(head))
            return {decoded(QByteArrayView(bytes).sliced(mark.size), mark.encoding), false};
    }
    bool valid = false;
    QString text = decoded(bytes, QStringConverter::Utf8, &valid);
    if (valid)
        return {std::move(text), false};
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
