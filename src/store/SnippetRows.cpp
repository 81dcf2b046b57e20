#include "store/SnippetRows.h"

#include "platform/RecordSet.h"

#include <algorithm>
#include <cstring>

SnippetRows::SnippetRows(const QList<SnippetListEntry>& entries) {
    m_rows.reserve(size_t(entries.size()));
    for (const SnippetListEntry& entry : entries)
        append(entry.first.toLongLong(), entry.second);
}

QChar* SnippetRows::makeRoom(qsizetype length) {
    // Grown without being written: only what the titles fill is ever touched.
    if (m_titles.size() - m_used < length)
        m_titles.resize(std::max(m_used + length, m_used + m_used / 2 + 1024));
    return m_titles.data() + m_used;
}

void SnippetRows::append(qint64 id, QStringView title) {
    // A title read from these rows would move under the copy when the buffer grows.
    if (title.data() >= m_titles.constData() && title.data() < m_titles.constData() + m_used) {
        append(id, title.toString());
        return;
    }
    std::copy(title.begin(), title.end(), makeRoom(title.size()));
    m_rows.push_back({id, m_used, title.size()});
    m_used += title.size();
}

void SnippetRows::appendStored(qint64 id, QByteArrayView title) {
    QChar* room = makeRoom(RecordSet::decodedRoom(title.size()));
    const qsizetype length = RecordSet::decodeText(title, room) - room;
    m_rows.push_back({id, m_used, length});
    m_used += length;
}

void SnippetRows::removeAt(qsizetype row) {
    m_unused += m_rows[size_t(row)].length;
    m_rows.erase(m_rows.begin() + row);
    compactIfWasteful();
}

void SnippetRows::setTitle(qsizetype row, QStringView title) {
    Row& at = m_rows[size_t(row)];
    if (title.size() <= at.length) {
        // The title may overlap the one it replaces.
        if (!title.isEmpty())
            std::memmove(m_titles.data() + at.start, title.data(), size_t(title.size()) * sizeof(QChar));
        m_unused += at.length - title.size();
        at.length = title.size();
    } else {
        // The title may be a view into the buffer, which growing it would move.
        const QString copy = title.toString();
        m_unused += at.length;
        std::copy(copy.begin(), copy.end(), makeRoom(copy.size()));
        Row& moved = m_rows[size_t(row)];
        moved.start = m_used;
        moved.length = copy.size();
        m_used += copy.size();
    }
    compactIfWasteful();
}

void SnippetRows::compactIfWasteful() {
    // Titles edited over and over would otherwise leave their old texts behind for good.
    if (m_unused < 4096 || m_unused < m_used / 2)
        return;
    QString titles;
    titles.reserve(m_used - m_unused);
    for (Row& row : m_rows) {
        const qsizetype start = titles.size();
        titles.append(m_titles.constData() + row.start, row.length);
        row.start = start;
    }
    m_titles = std::move(titles);
    m_used = m_titles.size();
    m_unused = 0;
}

qsizetype SnippetRows::rowForID(qint64 id) const {
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [id](const Row& row) { return row.id == id; });
    return found == m_rows.end() ? -1 : qsizetype(found - m_rows.begin());
}

QList<SnippetListEntry> SnippetRows::entries() const {
    QList<SnippetListEntry> entries;
    entries.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        entries.append({idTextAt(row), titleAt(row).toString()});
    return entries;
}
