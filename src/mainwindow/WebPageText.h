#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// How a typed web address and the page fetched from it become the text of a new snippet.
namespace WebPageText {

// The address as typed, with "http://" in front unless it already begins with "http://" or "https://"
// (letter case ignored). Nothing is trimmed.
QString fetchAddress(const QString& typed);

// The URL to fetch for a typed address; an invalid QUrl when the address names another scheme of its own
// ("file:/…", "ftp://…"), which the "http://" in front would only turn into a host called "file" or "ftp".
QUrl fetchUrl(const QString& typed);

// The name of the first character set the page source declares (charset=, an optional double quote, the
// name, a closing double quote; letter case ignored); empty when the page declares none.
QString declaredCharset(const QByteArray& body);

// The page source as text: decoded from its declared character set when that set is known, otherwise
// read as UTF-8 (invalid bytes become replacement characters).
QString decode(const QByteArray& body);

// What the user is told when the page could not be fetched, and when it is too large to become a snippet.
QString unreachableMessage(int errorCode);
QString tooLargeMessage();

} // namespace WebPageText
