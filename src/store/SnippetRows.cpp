/*
 * Keeps titles end to end in one byte buffer, with each row pointing at its slice by start and
 * length. Appending writes after the used part; removing or replacing a title only counts the
 * bytes it gives up, and compaction later rewrites the buffer and moves every row's start.
 * Pointers into the buffer therefore last only until the next change.
 */
#include "store/SnippetRows.h"

#include "platform/RecordSet.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace {

// Stateless: a title that ends inside a character ends there, rather than waiting for the next one.
QStringEncoder storedTextEncoder() {
    return QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
}

QByteArray stored(QStringView title) {
    QStringEncoder encoder = storedTextEncoder();
    return encoder.encode(title);
}

} // namespace

SnippetRows::SnippetRows(const QList<SnippetListEntry>& entries) {
    m_rows.reserve(size_t(entries.size()));
    for (const SnippetListEntry& entry : entries)
        append(entry.first.toLongLong(), entry.second);
}

// Doesn't advance m_used: the caller does so after writing. With 4000 bytes used and no room for
// 30 more, the buffer grows to 4000 + 2000 + 1024 = 7024.
char* SnippetRows::makeRoom(qsizetype length) {
    // Grown without being written: only what the titles fill is ever touched.
    if (m_titles.size() - m_used < length)
        m_titles.resize(std::max(m_used + length, m_used + m_used / 2 + 1024));
    return m_titles.data() + m_used;
}

void SnippetRows::append(qint64 id, QStringView title) {
    // Written straight into the buffer, which has room for the longest a title can become: three bytes a unit.
    char* room = makeRoom(title.size() * 3);
    QStringEncoder encoder = storedTextEncoder();
    // appendToBuffer returns the end of what it wrote, so the difference is the title's real
    // length, often far below the room reserved.
    const qsizetype length = encoder.appendToBuffer(room, title) - room;
    m_rows.push_back({id, m_used, length});
    m_used += length;
}

void SnippetRows::appendStored(qint64 id, QByteArrayView title) {
    if (!title.isEmpty())
        std::memcpy(makeRoom(title.size()), title.data(), size_t(title.size()));
    m_rows.push_back({id, m_used, title.size()});
    m_used += title.size();
}

QString SnippetRows::titleAt(qsizetype row) const {
    const Row& at = m_rows[size_t(row)];
    return RecordSet::decodedText(QByteArrayView(m_titles.constData() + at.start, at.length));
}

// Later rows move down by one, while the title's bytes stay in the buffer as unused.
void SnippetRows::removeAt(qsizetype row) {
    m_unused += m_rows[size_t(row)].length;
    m_rows.erase(m_rows.begin() + row);
    compactIfWasteful();
}

void SnippetRows::setTitle(qsizetype row, QStringView title) {
    const QByteArray bytes = stored(title);
    Row& at = m_rows[size_t(row)];
    // A title that fits is overwritten in place: going from 10 bytes to 4 leaves 6 unused. A
    // longer one goes to the end and gives up its whole old slice.
    if (bytes.size() <= at.length) {
        if (!bytes.isEmpty())
            std::memcpy(m_titles.data() + at.start, bytes.constData(), size_t(bytes.size()));
        m_unused += at.length - bytes.size();
        at.length = bytes.size();
    } else {
        m_unused += at.length;
        std::memcpy(makeRoom(bytes.size()), bytes.constData(), size_t(bytes.size()));
        at.start = m_used;
        at.length = bytes.size();
        m_used += bytes.size();
    }
    compactIfWasteful();
}

// With 20000 bytes used, 9000 unused ones are left alone and 10000 trigger the rewrite; below 4096
// nothing is copied.
void SnippetRows::compactIfWasteful() {
    // Titles edited over and over would otherwise leave their old texts behind for good.
    if (m_unused < 4096 || m_unused < m_used / 2)
        return;
    QByteArray titles;
    titles.reserve(m_used - m_unused);
    for (Row& row : m_rows) {
        const qsizetype start = titles.size();
        titles.append(m_titles.constData() + row.start, row.length);
        // Set only after the append, which still needs the old start.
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
        entries.append({idTextAt(row), titleAt(row)});
    return entries;
}
