/*
 * Serves the rows of a SnippetRows value to Qt's views. A title typed in a view passes through
 * setData to setTitleAt, the one place that announces a changed title. Replacing, adding and
 * removing rows each wrap the change to m_rows in the begin and end calls that Qt's model contract
 * demands, which is what keeps the views' indexes and selections right.
 */
#include "mainwindow/SnippetListModel.h"

SnippetListModel::SnippetListModel(QObject* parent) : QAbstractListModel(parent) {}

QModelIndex SnippetListModel::index(int row, int column, const QModelIndex& parent) const {
    return row >= 0 && column == 0 && row < m_rows.size() && !parent.isValid() ? createIndex(row, column)
                                                                                : QModelIndex();
}

int SnippetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SnippetListModel::data(const QModelIndex& index, int role) const {
    // Only the upper bound needs a test, since a valid index never has a negative row.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_rows.titleAt(index.row());
    case RowIDRole:
        return m_rows.idTextAt(index.row());
    default:
        return {};
    }
}

bool SnippetListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // The result is true even when the new title equals the old one; setTitleAt then emits
    // nothing.
    setTitleAt(index.row(), value.toString());
    return true;
}

Qt::ItemFlags SnippetListModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space outside the rows. Drops are taken there only, as the
    // flags of a row leave out ItemIsDropEnabled.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

void SnippetListModel::setEntries(SnippetRows rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void SnippetListModel::appendEntry(const SnippetListEntry& entry) {
    // The new row's number is the old size: with 3 rows the inserted range is 3 to 3.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(entry.first.toLongLong(), entry.second);
    endInsertRows();
}

void SnippetListModel::removeEntry(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

QString SnippetListModel::idAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.idTextAt(row) : QString();
}

QString SnippetListModel::titleAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.titleAt(row) : QString();
}

void SnippetListModel::setTitleAt(int row, const QString& title) {
    if (row < 0 || row >= m_rows.size() || m_rows.titleAt(row) == title)
        return;
    m_rows.setTitle(row, title);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

int SnippetListModel::rowForID(const QString& rowID) const {
    bool number = false;
    const qint64 id = rowID.toLongLong(&number);
    // Text that is not a whole number gives -1 without a search.
    return number ? int(m_rows.rowForID(id)) : -1;
}
