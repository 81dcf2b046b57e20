#pragma once

#include "store/StoreTypes.h"

#include <QList>

class SnippetsDatabase;

// What the tag editor writes when the user confirms: the difference between the tags it loaded and the
// rows it shows. Each entry is a tag text and the tag's row id, as the store takes them.
struct TagChanges {
    QList<TagEntry> deleted; // loaded tags that no row carries any more (with their loaded text)
    QList<TagEntry> renamed; // rows whose text differs from the loaded text in any way, letter case too
    QList<TagEntry> created; // rows added in the editor (no row id)

    // rows: the editor's rows from top to bottom, each with its row id or an empty one for an added row.
    // Deletions and renames follow the loaded order; new tags come bottom to top, the order they are inserted in.
    static TagChanges between(const QList<TagEntry>& original, const QList<TagEntry>& rows);

    // Writes deletions, then renames, then new tags, all or nothing; true when everything was written.
    bool writeTo(SnippetsDatabase& store) const;
};
