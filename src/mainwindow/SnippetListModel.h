#pragma once

#include "store/SnippetRows.h"
#include "store/StoreTypes.h"

#include <QAbstractListModel>
#include <QList>

// The rows of the snippet list: each holds a snippet's row id and its title, in the order the store or a
// search gave them. One column; the title is the only thing shown and the only thing edited in place.
class SnippetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The row id of a row, as text.
    static constexpr int RowIDRole = Qt::UserRole;

    explicit SnippetListModel(QObject* parent = nullptr);

    // As the list model's own, without asking rowCount and columnCount: the view asks for every row's index
    // each time it lays the list out.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row in one step, so a library of any size fills the list at once.
    void setEntries(SnippetRows rows);
    void setEntries(const QList<SnippetListEntry>& entries) { setEntries(SnippetRows(entries)); }
    void appendEntry(const SnippetListEntry& entry);
    void removeEntry(int row);

    QString idAt(int row) const;
    QString titleAt(int row) const;
    void setTitleAt(int row, const QString& title);
    // The first row that holds the snippet, or -1.
    int rowForID(const QString& rowID) const;

private:
    SnippetRows m_rows;
};
