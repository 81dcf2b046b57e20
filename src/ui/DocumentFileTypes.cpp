/*
 * Holds the table of document types and derives from it the file dialog filters and the test of a
 * path's extension. nameFilters and accepts both split the semicolon lists in all, while
 * documentTypesFilter is a separate literal.
 */
#include "ui/DocumentFileTypes.h"

#include <QFileInfo>

namespace {
// Turns ".htm;.html" into "*.htm *.html". Empty parts are skipped because one would become a bare
// "*", which matches every name.
QString patterns(const QString& extensions) {
    QStringList globs;
    for (const QString& extension : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        globs << QLatin1Char('*') + extension;
    return globs.join(QLatin1Char(' '));
}
} // namespace

const QList<DocumentFileType>& DocumentFileTypes::all() {
    static const QList<DocumentFileType> types = {
        {QStringLiteral("text/plain"),
         QStringLiteral(".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt"),
         QStringLiteral("TEXT"), QStringLiteral("????"), QStringLiteral("Plain text and source code")},
        {QStringLiteral("text/html"), QStringLiteral(".htm;.html"), QStringLiteral("TEXT"), QStringLiteral("????"),
         QStringLiteral("HTML")},
        {QStringLiteral("text/richtext"), QStringLiteral(".rtx"), QStringLiteral("TEXT"), QStringLiteral("text"),
         QStringLiteral("Rich text")},
        {QStringLiteral("text/tab-separated-values"), QStringLiteral(".tsv"), QStringLiteral("TEXT"),
         QStringLiteral("XCEL"), QStringLiteral("Tab-separated values")},
        {QStringLiteral("application/rtf"), QStringLiteral(".rtf"), QStringLiteral("TEXT"), QStringLiteral("MSWD"),
         QStringLiteral("RTF")},
    };
    return types;
}

QString DocumentFileTypes::documentTypesFilter() {
    // Repeats the type names of all in the same order, so a type added there has to be added here
    // too.
    return QStringLiteral("text/plain;text/html;text/richtext;text/tab-separated-values;application/rtf;");
}

QStringList DocumentFileTypes::nameFilters() {
    QStringList every;
    QStringList filters;
    for (const DocumentFileType& type : all()) {
        every << patterns(type.extensions);
        filters << QStringLiteral("%1 (%2)").arg(type.label, patterns(type.extensions));
    }
    // Built after the loop because it needs the patterns of every type, then put at the head of
    // the list.
    filters.prepend(QStringLiteral("Documents (%1)").arg(every.join(QLatin1Char(' '))));
    return filters;
}

bool DocumentFileTypes::accepts(const QString& path) {
    // suffix is the part after the last dot: "a.b.TXT" gives ".TXT", which matches ".txt", while
    // "README" has none and is refused.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    const QString extension = QLatin1Char('.') + suffix;
    for (const DocumentFileType& type : all()) {
        for (const QString& known : type.extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (known.compare(extension, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}
