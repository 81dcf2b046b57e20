#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

// Key-value record whose keys are found without regard to letter case; keeps insertion order.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<QString, QVariant>> items);

    void insert(const QString& key, const QVariant& value);
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    QStringList keys() const;
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    qsizetype indexOf(const QString& key) const;
    QList<std::pair<QString, QVariant>> m_items;
};
