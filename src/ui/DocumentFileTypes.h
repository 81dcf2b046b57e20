#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One kind of document that becomes a snippet when dropped or chosen with New Snippet from File….
// The four-character type and creator codes are kept as data; nothing here uses them.
struct DocumentFileType {
    QString name;       // MIME type name
    QString extensions; // each with its leading dot, joined by ";"
    QString macType;
    QString macCreator;
    QString label; // what the file dialog calls the type
};

// The five document file types, in the order in which they are defined.
class DocumentFileTypes {
public:
    static const QList<DocumentFileType>& all();

    // "text/plain;text/html;text/richtext;text/tab-separated-values;application/rtf;", a fixed text.
    static QString documentTypesFilter();

    // File-dialog name filters: every document type together first, then each type alone.
    static QStringList nameFilters();

    // Whether a file's extension is one of the types' extensions (letter case ignored).
    static bool accepts(const QString& path);
};
