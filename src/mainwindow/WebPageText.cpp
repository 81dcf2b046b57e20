/*
 * Turns a typed address into a URL and the bytes of a page into text. fetchUrl turns away foreign
 * schemes before fetchAddress supplies the prefix, and decode tries the character set found by
 * declaredCharset before it falls back to UTF-8.
 */
#include "mainwindow/WebPageText.h"

#include "platform/RegEx.h"

#include <QStringDecoder>

namespace WebPageText {

namespace {
bool hasWebScheme(const QString& typed) {
    return typed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           typed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// "ftp://…", "file:/…": a scheme followed by "/". "host:8080/path" has digits after its colon instead.
bool namesAnotherScheme(const QString& typed) {
    const qsizetype colon = typed.indexOf(QLatin1Char(':'));
    // A scheme needs at least one character before the colon and a "/" right after it.
    if (colon < 1 || colon + 1 >= typed.size() || typed.at(colon + 1) != QLatin1Char('/'))
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char32_t c = typed.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
        // The first character must be a letter; digits, "+", "." and "-" count only from the
        // second on.
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}
} // namespace

QString fetchAddress(const QString& typed) {
    return hasWebScheme(typed) ? typed : QStringLiteral("http://") + typed;
}

QUrl fetchUrl(const QString& typed) {
    if (!hasWebScheme(typed) && namesAnotherScheme(typed))
        return {};
    // StrictMode makes a malformed address an invalid URL, where the default mode would try to
    // correct it.
    return QUrl(fetchAddress(typed), QUrl::StrictMode);
}

QString declaredCharset(const QByteArray& body) {
    static const RegEx pattern(QStringLiteral("charset=\"?[\\w-]+\""), RegExOptions{.matchEmpty = false});
    // Latin-1 keeps one character per byte, so the declaration is found whatever the page's encoding.
    const QString source = QString::fromLatin1(body);
    const RegExMatch match = pattern.match(source, 0, RegEx::Anchoring::Anywhere, RegEx::Subject::Valid);
    if (!match.hasMatch())
        return {};
    // For charset="utf-8" the section after "=" is "utf-8" with both quotes. The pattern demands
    // the closing quote, so chop(1) removes just that; the opening one is optional and needs its
    // own test.
    QString name = match.subExpression().section(QLatin1Char('='), 1, 1);
    name.chop(1);
    if (name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    return name;
}

QString decode(const QByteArray& body) {
    const QString charset = declaredCharset(body);
    if (!charset.isEmpty()) {
        // A name the decoder does not know makes it invalid, and the page is then read as UTF-8.
        QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QString unreachableMessage(int errorCode) {
    return QStringLiteral("Cannot reach the URL\n\nError Code: %1").arg(errorCode);
}

QString tooLargeMessage() {
    return QStringLiteral("Page Too Large\n\nThe page is larger than 50 MB, so it cannot become a snippet.");
}

} // namespace WebPageText
