/*
 * Lookups and inserts share one linear scan, so a key has at most one entry and each call costs
 * time in proportion to the number of entries.
 */
#include "store/Dictionary.h"

Dictionary::Dictionary(std::initializer_list<std::pair<QString, QVariant>> items) {
    for (const auto& item : items)
        insert(item.first, item.second);
}

qsizetype Dictionary::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Dictionary::insert(const QString& key, const QVariant& value) {
    // Inserting "Name" and then "name" leaves one entry, still spelled "Name" and in its first
    // place, holding the second value.
    const qsizetype i = indexOf(key);
    if (i >= 0)
        m_items[i].second = value;
    else
        m_items.append({key, value});
}

QVariant Dictionary::value(const QString& key, const QVariant& fallback) const {
    const qsizetype i = indexOf(key);
    return i >= 0 ? m_items[i].second : fallback;
}

bool Dictionary::contains(const QString& key) const { return indexOf(key) >= 0; }

QStringList Dictionary::keys() const {
    QStringList result;
    for (const auto& item : m_items)
        result.append(item.first);
    return result;
}
