/*
 * Builds the tag column and keeps its list, entry field and two buttons in step. A tag travels
 * from the entry through addtag into the list, and the owner reads the rows back with tags().
 * Edits made with the entry or buttons emit tagsChanged, while the list's own paste and delete
 * signals are forwarded as tagsChangedQuietly. The store is optional: without it the column still
 * works, but its visibility is not remembered.
 */
#include "tags/TagColumn.h"

#include "expansion/TextFieldAutocomplete.h"
#include "store/SnippetsDatabase.h"
#include "tags/TagsEntriesListBox.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString tagsKey = QStringLiteral("tags");

QToolButton* bevelButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    button->setFixedSize(34, 22);
    // Clicking the button leaves the keyboard focus where it was, so typing in the entry can go on
    // after "+".
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void paintTagList(TagsEntriesListBox* list) {
    QPalette palette = list->palette();
    const QColor background(0xF4, 0xF5, 0xF1);
    // Qt picks colours by group, so the background is set for all three; otherwise it could change
    // when the window loses focus or the list is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::AlternateBase, background);
    }
    palette.setColor(QPalette::Active, QPalette::Text, QColor(0x22, 0x22, 0x22));
    palette.setColor(QPalette::Inactive, QPalette::Text, QColor(0x22, 0x22, 0x22));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x78, 0x7E, 0x7D));
    list->setPalette(palette);
    QFont font = list->font();
    font.setPointSize(10);
    list->setFont(font);
}

} // namespace

TagColumn::TagColumn(QWidget* parent)
    : QWidget(parent), m_list(new TagsEntriesListBox(this)), m_entry(new TextFieldAutocomplete(this)),
      m_add(bevelButton(QStringLiteral("bAddTag"), QStringLiteral("+"), this)),
      m_delete(bevelButton(QStringLiteral("bDeleteTag"), QStringLiteral("-"), this)) {
    setObjectName(QStringLiteral("tagColumn"));
    m_list->setObjectName(QStringLiteral("lTagEntries"));
    m_entry->setObjectName(QStringLiteral("tTagEntry"));
    paintTagList(m_list);
    m_entry->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    m_entry->setEnabled(false);

    auto* entryRow = new QHBoxLayout;
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(0);
    entryRow->addWidget(m_delete);
    entryRow->addWidget(m_entry, 1);
    entryRow->addWidget(m_add);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_list, 1);
    column->addLayout(entryRow);
    setMinimumWidth(167);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_delete->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &TagsEntriesListBox::PasteRows, this, &TagColumn::tagsChangedQuietly);
    connect(m_list, &TagsEntriesListBox::RowsDeleted, this, &TagColumn::tagsChangedQuietly);
    connect(m_entry, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!text.isEmpty()); });
    // Return adds the tag and reports the key as handled; other keys return false.
    m_entry->setKeyDownHandler([this](const QString& key) {
        if (key != QLatin1String("\r"))
            return false;
        addtag();
        return true;
    });
    connect(m_add, &QToolButton::clicked, this, &TagColumn::addtag);
    connect(m_delete, &QToolButton::clicked, this, &TagColumn::bDeleteTag_Action);
}

void TagColumn::setDatabase(SnippetsDatabase* database) {
    m_database = database;
    m_entry->setAutocompleteSource(database);
}

// Replacing the rows emits neither change signal, so loading a snippet is not reported as an edit.
// The rows keep the order given, since no sort follows.
void TagColumn::setTags(const QStringList& tags) {
    m_list->setRows(tags);
}

QStringList TagColumn::tags() const {
    return m_list->rowTexts();
}

void TagColumn::setSnippetLoaded(bool loaded) {
    m_list->setEnabled(loaded);
    m_entry->setEnabled(loaded);
    // Loading a snippet leaves both buttons as they are, because the selection and text
    // connections set them. Unloading has to switch them off here, since neither the selection nor
    // the text need change.
    if (!loaded) {
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
    }
}

void TagColumn::addtag() {
    // A blank entry is an empty entry: an empty tag is never added.
    const QString tag = m_entry->text().trimmed();
    // A blank or duplicate tag returns before the entry is cleared, so the typed text stays: with
    // "Red" listed, "red" adds nothing and remains in the field.
    if (tag.isEmpty() || !addRowIfMissing(m_list, tag))
        return;
    // Clearing also fires textChanged with an empty text, which disables "+" again.
    m_entry->clear();
    // A directly connected receiver runs before the sort, so tags() still ends with the new tag at
    // that moment.
    emit tagsChanged();
    m_list->sortRows();
}

void TagColumn::bDeleteTag_Action() {
    // Runs from the bottom up because taking a row shifts those below it. The taken item no longer
    // belongs to the tree, so it is deleted here.
    for (int row = m_list->rowCount() - 1; row >= 0; --row) {
        if (m_list->topLevelItem(row)->isSelected())
            delete m_list->takeTopLevelItem(row);
    }
    emit tagsChanged();
}

void TagColumn::viewTags(bool show) {
    m_shown = show;
    if (show) {
        setVisible(true);
        m_list->setEnabled(true);
    } else {
        // A hidden list takes no focus, so no Edit command can reach it.
        m_list->setEnabled(false);
        setVisible(false);
    }
    if (m_database)
        m_database->setPreferenceFor(tagsKey, show ? QStringLiteral("1") : QStringLiteral("0"));
}

// Values other than empty and "0" leave the column as it stands, which is shown from construction.
// A stored "0" goes through viewTags, which writes the same value back.
void TagColumn::applyTagsPreference() {
    if (!m_database)
        return;
    const QString value = m_database->getPreferenceFor(tagsKey);
    if (value.isEmpty())
        m_database->setPreferenceFor(tagsKey, QStringLiteral("1"));
    else if (value == QLatin1String("0"))
        viewTags(false);
}
