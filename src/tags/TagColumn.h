#pragma once

#include <QStringList>
#include <QWidget>

class SnippetsDatabase;
class TagsEntriesListBox;
class TextFieldAutocomplete;
class QToolButton;

// The tags of the snippet in the editor: the list, and below it "-", the entry field and "+". Changes stay
// in the list until the snippet is saved with tags(); only the preference "tags" is written from here.
class TagColumn : public QWidget {
    Q_OBJECT
public:
    explicit TagColumn(QWidget* parent = nullptr);

    // The store completes the entry from the stored tags and keeps the preference "tags". Not owned.
    void setDatabase(SnippetsDatabase* database);

    TagsEntriesListBox* lTagEntries() const { return m_list; }
    TextFieldAutocomplete* tTagEntry() const { return m_entry; }
    QToolButton* bAddTag() const { return m_add; }
    QToolButton* bDeleteTag() const { return m_delete; }

    // The loaded snippet's tags replace the rows.
    void setTags(const QStringList& tags);
    // Column 0 of every row, in list order.
    QStringList tags() const;

    // With no snippet loaded everything is disabled; a loaded snippet enables the list and the entry,
    // and the buttons follow the list's selection and the entry's text.
    void setSnippetLoaded(bool loaded);

    // Adds the entry's trimmed text as a tag unless the list holds it already.
    void addtag();

    // Shows or hides the column and stores the choice in the preference "tags".
    void viewTags(bool show);
    bool tagsShown() const { return m_shown; }
    // The window's open step: an empty preference is stored as "1", "0" hides the column.
    void applyTagsPreference();

signals:
    // An added or removed tag: the window marks itself changed, with the changed mark.
    void tagsChanged();
    // A paste or Edit ▸ Delete in the list: the window marks itself changed, without the changed mark.
    void tagsChangedQuietly();

private:
    void bDeleteTag_Action();

    SnippetsDatabase* m_database = nullptr;
    bool m_shown = true;
    TagsEntriesListBox* m_list;
    TextFieldAutocomplete* m_entry;
    QToolButton* m_add;
    QToolButton* m_delete;
};
