// The main window's searching: the filter bar's results, Find, Find Selected Text, View All, FInd Next, the tag
// column's Edit commands and the tag editor.
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "tags/SearchFilterBar.h"
#include "tags/TagsEntriesListBox.h"
#include "tags/wTagEditor.h"
#include "texttools/TextCommands.h"
#include "texttools/wFindReplace.h"
#include "ui/MenuCommands.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <malloc.h>
#include <utility>

QString mainWindow::selectedDate() const {
    return rFilter->selectedDate();
}

void mainWindow::searchFinished(const SearchOutcome& outcome) {
    updatelistbox(outcome.rows);
    // The rows replaced (up to the whole library's) were many small blocks, which the allocator keeps once freed
    // unless asked to give their pages back.
    malloc_trim(0);
    switch (outcome.findNext) {
    case FindNextUpdate::Start:
        searching.emplace(outcome.request.text, int(outcome.rows.size()) - 1);
        break;
    case FindNextUpdate::Drop:
        searching.reset();
        break;
    case FindNextUpdate::Keep:
        break;
    }
    if (const std::optional<int> row = std::exchange(rowAfterSearch, std::nullopt)) {
        // The refill may list fewer rows than before.
        const int rows = lEntries->entries()->rowCount();
        lEntries->selectRow(*row < 0 ? -1 : std::min(*row, rows - 1));
    }
    refreshMenus();
}

bool mainWindow::_editsearch_Action() {
    resetIdleTimer();
    if (!rFilter->filterShown())
        showfilter(true);
    tSearch->setFocus();
    return true;
}

bool mainWindow::_snippetSearchwithSelection_Action() {
    resetIdleTimer();
    psEdit->setCurrentState(true);
    // Putting the selection into the field may search on its own before the search asked for here: the edit is
    // settled once, ahead of both, and a refused save stops both.
    QPointer<mainWindow> self(this);
    if (!checkForChanges() || !self)
        return true;
    const QString selection = TextCommands::selectedText(tSnippet);
    rFilter->findSelectedText(selection);
    return true;
}

bool mainWindow::_snippetViewAll_Action() {
    resetIdleTimer();
    // Emptying the field searches with the empty text.
    tSearch->clear();
    return true;
}

bool mainWindow::_snippetFIndNext_Action() {
    resetIdleTimer();
    psEdit->setCurrentState(true);
    // An empty list (a later search found nothing) leaves nothing to walk, not even the text still shown.
    if (!searching || lEntries->entries()->rowCount() == 0)
        return true;
    if (const auto found = searching->doSearch(TextCommands::editorText(tSnippet))) {
        QTextCursor cursor(tSnippet->document());
        cursor.setPosition(int(*found));
        const QTextBlock block = cursor.block();
        const int lineInBlock = block.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber();
        cursor.setPosition(int(*found + searching->WordSearched.size()), QTextCursor::KeepAnchor);
        tSnippet->setTextCursor(cursor);
        tSnippet->setFocus();
        // The line that holds the occurrence becomes the editor's top line.
        tSnippet->verticalScrollBar()->setValue(block.firstLineNumber() + std::max(0, lineInBlock));
        return true;
    }
    // Rows deleted since the search: never a row past the end.
    if (const auto row = searching->rowToShow(lEntries->entries()->rowCount())) {
        lEntries->selectRow(*row);
        lEntries->scrollTo(lEntries->entries()->index(*row));
    }
    return true;
}

bool mainWindow::_snippetFindandReplace_Action() {
    resetIdleTimer();
    psEdit->setCurrentState(true);
    searchAndReplace();
    return true;
}

void mainWindow::searchAndReplace() {
    wFindReplace::searchAndReplace(windowSearch, tSnippet);
}

void mainWindow::addTagListEditHandlers() {
    MenuCommands* commands = MenuCommands::instance();
    commands->addMenuHandler(lTagEntries, QStringLiteral("EditCopy"),
                             [this] { return lTagEntries->_editcopy_Action(); });
    commands->addMenuHandler(lTagEntries, QStringLiteral("EditPaste"),
                             [this] { return lTagEntries->_editpaste_Action(); });
    commands->addMenuHandler(lTagEntries, QStringLiteral("EditClear"),
                             [this] { return lTagEntries->_editclear_Action(); });
}

bool mainWindow::_viewTagEditor_Action() {
    resetIdleTimer();
    QPointer<mainWindow> self(this);
    // A snippet whose edit could not be stored stays as it is rather than being reloaded over.
    if (!checkForChanges() || !self)
        return true;
    manageTags();
    return true;
}

void mainWindow::manageTags() {
    const int remembered = lEntries->ListIndex();
    QPointer<mainWindow> self(this);
    wTagEditor::run(this);
    if (!self)
        return;
    // The column may show tag texts the editor renamed or deleted; with no current snippet the refill loads
    // the selected snippet afresh instead of keeping them to be saved back.
    currentSnippetID.clear();
    if (!tSearch->text().isEmpty()) {
        // Selected when the answer arrives, which may be after this returns.
        rowAfterSearch = remembered;
        rFilter->search(SearchTrigger::TagEditorClosed);
        return;
    }
    loadAllEntries();
    if (!self)
        return;
    const int rows = lEntries->entries()->rowCount();
    // The refill may list fewer rows than before.
    const int row = remembered < 0 ? -1 : std::min(remembered, rows - 1);
    lEntries->selectRow(row);
}
