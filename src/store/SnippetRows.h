#pragma once

#include "store/StoreTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

// The rows of a snippet list, held compactly: each row id as a number and every title, as the library stores it
// (UTF-8), in one shared buffer, so a library of 100,000 snippets is read without an allocation or a decoding per row
// and held in a few MB. A title is decoded when it is read, which the list does for the rows it shows. Row ids are
// the store's integers; as text they read as the store writes them (decimal).
class SnippetRows {
public:
    SnippetRows() = default;
    // The pairs of a search or of a caller, in their order.
    explicit SnippetRows(const QList<SnippetListEntry>& entries);

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    void append(qint64 id, QStringView title);
    // A title as the library stores it (UTF-8): it reads exactly as RecordSet::stringValue reads it.
    void appendStored(qint64 id, QByteArrayView title);
    void removeAt(qsizetype row);
    void setTitle(qsizetype row, QStringView title);

    qint64 idAt(qsizetype row) const { return m_rows[size_t(row)].id; }
    QString idTextAt(qsizetype row) const { return QString::number(idAt(row)); }
    QString titleAt(qsizetype row) const;
    // The first row that holds the snippet, or -1.
    qsizetype rowForID(qint64 id) const;

    QList<SnippetListEntry> entries() const;

private:
    struct Row {
        qint64 id;
        qsizetype start;
        qsizetype length;
    };
    // Room for `length` more bytes after the used part, growing the buffer by at least half.
    char* makeRoom(qsizetype length);
    void compactIfWasteful();

    std::vector<Row> m_rows;
    // The titles in their first m_used bytes; the rest is room for more.
    QByteArray m_titles;
    qsizetype m_used = 0;
    // Bytes of the used part that no row reads any more (replaced or removed titles).
    qsizetype m_unused = 0;
};
