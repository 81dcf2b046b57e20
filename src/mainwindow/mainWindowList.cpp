// The snippet list of the main window: filling, selection and loading, titles, keys, clicks, drops and drags.
#include "expansion/PlaceholderDialogPrompter.h"
#include "expansion/TextExpanderHelper.h"
#include "mainwindow/FileText.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetImport.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "tags/SearchFilterBar.h"
#include "tags/TagColumn.h"
#include "texttools/wFindReplace.h"
#include "ui/EditorPreferences.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

void mainWindow::lEntries_Open() {
    connect(lEntries, &SnippetEntriesListBox::Change, this, &mainWindow::lEntries_Change);
    connect(lEntries, &SnippetEntriesListBox::DoubleClick, this, &mainWindow::lEntries_DoubleClick);
    connect(lEntries, &SnippetEntriesListBox::CellTextChange, this, &mainWindow::lEntries_CellTextChange);
    connect(lEntries, &SnippetEntriesListBox::CellLostFocus, this, &mainWindow::lEntries_CellLostFocus);
    connect(lEntries, &SnippetEntriesListBox::CellEditCancelled, this, [this](int row) {
        // What was typed before Escape followed each key; the title goes back to the list's.
        if (lEntries->entries()->idAt(row) == currentSnippetID)
            currentTitle = lEntries->entries()->titleAt(row);
    });
    connect(lEntries, &SnippetEntriesListBox::DropObject, this, &mainWindow::lEntries_DropObject);
    connect(lEntries, &SnippetEntriesListBox::OpenRowWindow, this, &mainWindow::openSnippetWindow);
    lEntries->KeyDown = [this](QKeyEvent* event) {
        return lEntries_KeyDown(event);
    };
    lEntries->CellClick = [this](int row, Qt::KeyboardModifiers modifiers) {
        return lEntries_CellClick(row, modifiers);
    };
    lEntries->DragRow = [this](int row) {
        return lEntries_DragRow(row);
    };
    connect(lEntries->entries(), &QAbstractItemModel::rowsInserted, this, &mainWindow::refreshMenus);
    connect(lEntries->entries(), &QAbstractItemModel::rowsRemoved, this, &mainWindow::refreshMenus);
    connect(lEntries->entries(), &QAbstractItemModel::modelReset, this, &mainWindow::refreshMenus);
    lEntries->setFocus();
}

void mainWindow::loadAllEntries() {
    // The whole list replaces whatever a search still running would have shown.
    rFilter->cancelSearch();
    rowAfterSearch.reset();
    SnippetsDatabase* database = ProgramServices::library();
    updatelistbox(database ? database->retrieveAllRows() : SnippetRows());
}

void mainWindow::updatelistbox(const QList<SnippetListEntry>& entries) {
    updatelistbox(SnippetRows(entries));
}

void mainWindow::updatelistbox(SnippetRows rows) {
    lEntries->commitTitleEdit();
    const bool empty = rows.isEmpty();
    lEntries->entries()->setEntries(std::move(rows));
    // A refill clears the selection without a word; an empty list still has to disable the editor.
    if (empty)
        lEntries_Change();
    else
        lEntries->selectRow(0);
}

void mainWindow::lEntries_Change() {
    // A title being edited belongs to the snippet that is still in the editor.
    lEntries->commitTitleEdit();
    const int row = lEntries->ListIndex();
    if (row < 0) {
        tSnippet->setEnabled(false);
        tagColumn->setSnippetLoaded(false);
        refreshMenus();
        return;
    }
    tSnippet->setEnabled(true);
    tagColumn->setSnippetLoaded(true);

    const QString id = lEntries->entries()->idAt(row);
    if (id == currentSnippetID) {
        refreshMenus();
        return;
    }
    if (ContentsChanged()) {
        QPointer<mainWindow> self(this);
        const bool settled = checkForChanges();
        if (!self)
            return;
        if (!settled) {
            // The save failed: the edit stays in the editor, so the selection goes back to its row.
            const int previous = lEntries->entries()->rowForID(currentSnippetID);
            if (previous >= 0) {
                lEntries->selectRow(previous);
                return;
            }
            setContentsChanged(false);
        }
        // The question may have let the list change under it.
        if (lEntries->ListIndex() != row)
            return;
    }
    loadSnippet(row);
}

void mainWindow::loadSnippet(int row) {
    SnippetListModel* entries = lEntries->entries();
    currentSnippetID = entries->idAt(row);
    lastSelectedRow = row;
    currentTitle = entries->titleAt(row);
    SnippetsDatabase* database = ProgramServices::library();
    const SnippetContent content = database ? database->retrieveSnippetForID(currentSnippetID) : SnippetContent();

    lEntries->DoingChanges = true;
    showSnippetText(content.text);
    setEditorTextSize(EditorPreferences::textSize(content.styledText));
    lEntries->DoingChanges = false;
    renderPreviews(true, false);
    // FInd Next searches the newly shown text from its beginning.
    if (searching)
        searching->lastPosition = 0;
    // Find and replace starts its next Find on the new text.
    if (windowSearch)
        windowSearch->dropSearch();

    tagColumn->setTags(content.tags);
    renderPreviews(false, true);
    refreshMenus();
}

bool mainWindow::lEntries_CellClick(int row, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::AltModifier))
        return false;
    openSnippetWindow(row);
    return true;
}

void mainWindow::openSnippetWindow(int row) {
    const SnippetListModel* entries = lEntries->entries();
    if (row < 0 || row >= entries->rowCount())
        return;
    emit singleSnippetWindowRequested(entries->idAt(row), entries->titleAt(row));
}

void mainWindow::lEntries_DoubleClick() {
    lEntries->editSelectedTitle();
}

bool mainWindow::lEntries_KeyDown(QKeyEvent* event) {
    const bool bareReturn = event->key() == Qt::Key_Return && !(event->modifiers() & ~Qt::KeypadModifier);
    if (bareReturn && lEntries->ListIndex() >= 0)
        return lEntries->editSelectedTitle();
    return false;
}

void mainWindow::lEntries_CellTextChange(int, const QString& text) {
    currentTitle = text;
    SetContentsChanged();
}

void mainWindow::lEntries_CellLostFocus(int row) {
    SnippetListModel* entries = lEntries->entries();
    if (row < 0 || row >= entries->rowCount())
        return;
    const QString id = entries->idAt(row);
    QString title = entries->titleAt(row);
    if (title.isEmpty())
        title = QStringLiteral("New Snippet");
    // A title typed as an expansion's shortcut is expanded as in the editor, placeholders and all.
    QPointer<mainWindow> self(this);
    TextExpanderHelper expander(libraryExpansions(), m_prompter.get());
    title = expander.expandWithString(title);
    // The placeholder questions run a modal loop, in which the window or its list may have changed.
    if (!self)
        return;
    const int titleRow = entries->idAt(row) == id ? row : entries->rowForID(id);
    if (titleRow < 0)
        return;
    if (id == currentSnippetID)
        currentTitle = title;
    entries->setTitleAt(titleRow, title);
}

void mainWindow::lEntries_DropObject(const QStringList& files, const QString& text) {
    if (!files.isEmpty()) {
        QPointer<mainWindow> self(this);
        QStringList readAsLatin1;
        for (const QString& file : SnippetImport::droppedFiles(files)) {
            newSnippetFromFile(file, &readAsLatin1);
            if (!self)
                return;
        }
        if (!readAsLatin1.isEmpty())
            UserMessage::show(FileText::latin1Message(readAsLatin1), this);
        return;
    }
    addNewSnippetWithText(text.trimmed());
}

QString mainWindow::lEntries_DragRow(int row) {
    SnippetsDatabase* database = ProgramServices::library();
    return database ? database->retrieveSnippetForID(lEntries->entries()->idAt(row)).text : QString();
}

bool mainWindow::lEntries_CopySelectedRow() {
    // The whole text in the editor, unsaved changes included; the editor's own selection is left alone.
    QGuiApplication::clipboard()->setText(snippetText());
    return true;
}
