/*
 * Compares the loaded tags with the editor's rows by row id, sorts the differences into deletions,
 * renames and additions, and passes all three to the store in one call.
 */
#include "tags/TagChanges.h"

#include "store/SnippetsDatabase.h"

#include <QHash>
#include <QSet>

TagChanges TagChanges::between(const QList<TagEntry>& original, const QList<TagEntry>& rows) {
    // Row id -> text of the lowest row that carries it, since the rows are visited from the bottom up.
    QHash<QString, QString> textById;
    textById.reserve(rows.size());
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        // Rows without an id are additions and stay out of the lookup. The first insert wins, so a
        // repeated id keeps its lowest row's text.
        if (!row->second.isEmpty() && !textById.contains(row->second))
            textById.insert(row->second, row->first);
    }

    TagChanges changes;
    QSet<QString> originalIds;
    originalIds.reserve(original.size());
    for (const TagEntry& tag : original) {
        originalIds.insert(tag.second);
        const auto row = textById.constFind(tag.second);
        if (row == textById.constEnd())
            changes.deleted.append(tag);
        else if (*row != tag.first)
            changes.renamed.append({*row, tag.second});
    }
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        // A row with an id that was not loaded counts as created too, just like one with an empty
        // id.
        if (!originalIds.contains(row->second))
            changes.created.append(*row);
    }
    return changes;
}

bool TagChanges::writeTo(SnippetsDatabase& store) const {
    return store.changeTags(deleted, renamed, created);
}
