#include "mainwindow/SnippetListModel.h"

SnippetListModel::SnippetListModel(QObject* parent) : QAbstractListModel(parent) {}

int SnippetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SnippetListEntry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry.second;
    case RowIDRole:
        return entry.first;
    default:
        return {};
    }
}

bool SnippetListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_entries.size())
        return false;
    setTitleAt(index.row(), value.toString());
    return true;
}

Qt::ItemFlags SnippetListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

void SnippetListModel::setEntries(QList<SnippetListEntry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void SnippetListModel::appendEntry(const SnippetListEntry& entry) {
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(entry);
    endInsertRows();
}

void SnippetListModel::removeEntry(int row) {
    if (row < 0 || row >= m_entries.size())
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

QString SnippetListModel::idAt(int row) const {
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).first : QString();
}

QString SnippetListModel::titleAt(int row) const {
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).second : QString();
}

void SnippetListModel::setTitleAt(int row, const QString& title) {
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).second == title)
        return;
    m_entries[row].second = title;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

int SnippetListModel::rowForID(const QString& rowID) const {
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).first == rowID)
            return row;
    }
    return -1;
}
