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
    const qsizetype used = m_titles.size();
    if (m_titles.capacity() - used < length)
        m_titles.reserve(std::max(used + length, used + used / 2 + 1024));
    m_titles.resize(used + length);
    return m_titles.data() + used;
}

void SnippetRows::append(qint64 id, QStringView title) {
    // A title read from these rows would move under the copy when the buffer grows.
    if (title.data() >= m_titles.constData() && title.data() < m_titles.constData() + m_titles.size()) {
        append(id, title.toString());
        return;
    }
    const qsizetype start = m_titles.size();
    std::copy(title.begin(), title.end(), makeRoom(title.size()));
    m_rows.push_back({id, start, title.size()});
}

void SnippetRows::appendStored(qint64 id, QByteArrayView title) {
    const qsizetype start = m_titles.size();
    QChar* room = makeRoom(RecordSet::decodedRoom(title.size()));
    const qsizetype length = RecordSet::decodeText(title, room) - room;
    m_titles.resize(start + length);
    m_rows.push_back({id, start, length});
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
        const qsizetype start = m_titles.size();
        std::copy(copy.begin(), copy.end(), makeRoom(copy.size()));
        Row& moved = m_rows[size_t(row)];
        moved.start = start;
        moved.length = copy.size();
    }
    compactIfWasteful();
}

void SnippetRows::compactIfWasteful() {
    // Titles edited over and over would otherwise leave their old texts behind for good.
    if (m_unused < 4096 || m_unused < m_titles.size() / 2)
        return;
    QString titles;
    titles.reserve(m_titles.size() - m_unused);
    for (Row& row : m_rows) {
        const qsizetype start = titles.size();
        titles.append(QStringView(m_titles).mid(row.start, row.length));
        row.start = start;
    }
    m_titles = std::move(titles);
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
