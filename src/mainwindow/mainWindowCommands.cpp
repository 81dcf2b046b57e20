// The snippet commands of the main window: the File menu, Send Email and the toolbar.
#include "mainwindow/FileText.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetImport.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "mainwindow/wURL.h"
#include "platform/LinkOpener.h"
#include "shell/wShell.h"
#include "store/SnippetsDatabase.h"
#include "texttools/TextCommands.h"
#include "ui/DockTile.h"
#include "ui/DocumentFileTypes.h"
#include "ui/ProgramServices.h"
#include "ui/QuitEnding.h"
#include "ui/UserMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

namespace {
// The refusal is a phrase without a full stop, set after the colon in the message. An empty one
// means no reason is known, and the general wording is used.
void showExportError(const QString& refusal) {
    UserMessage::show(refusal.isEmpty()
                          ? QStringLiteral("Export Error\n\nThe export could not be written to the chosen file.")
                          : QStringLiteral("Export Error\n\nThe export was not written: %1.").arg(refusal));
}

// A title becomes a file name; a "/" in it would name a folder instead.
QString fileNameForTitle(QString title) {
    // The title is taken by value, so the replacement changes a copy and the caller's title keeps
    // its slashes: "a/b/c" suggests the file name "a-b-c".
    return title.replace(QLatin1Char('/'), QLatin1Char('-'));
}
} // namespace

// Toolbar buttons are told apart by their captions, so changing a caption here or on the toolbar
// alone breaks the link. The pending edit is settled before any command runs; a failed save stops
// them all. A caption that matches none does nothing more.
void mainWindow::VerbatixToolBar_Action(QAction* item) {
    resetIdleTimer();
    // Settling the edit may ask a question, and the window may be closed and destroyed while it
    // waits. The guarded pointer is null then, and no member may be touched.
    QPointer<mainWindow> self(this);
    if (!checkForChanges() || !self)
        return;
    const QString caption = item->text();
    const auto is = [&caption](const char* word) {
        return caption.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (is("add")) {
        addNewSnippet();
    } else if (is("import")) {
        // No name filter is set here, unlike in the File menu's command. A cancelled dialog gives
        // an empty path, which importFile takes as nothing to do.
        const QString file = chooseFileToOpen(false);
        if (self)
            newSnippetFromFile(file);
    } else if (is("Shell")) {
        newSnippetFromShell();
    } else if (is("expander")) {
        openExpansionEditor();
    } else if (is("Tag Editor")) {
        manageTags();
    } else if (is("search")) {
        searchAndReplace();
    }
}

// The pending edit is settled first, because selecting the new row replaces what the editor holds.
// A failed save therefore ends the call before the library is asked for anything.
bool mainWindow::addNewSnippet() {
    if (!checkForChanges())
        return false;
    psEdit->setCurrentState(true);
    SnippetsDatabase* database = ProgramServices::library();
    // Without a library the entry is empty, so its id is empty too and the call takes the same
    // path as when the library refuses.
    const SnippetListEntry entry = database ? database->newSnippet() : SnippetListEntry();
    const bool added = !entry.first.isEmpty();
    if (added) {
        SnippetListModel* entries = lEntries->entries();
        entries->appendEntry(entry);
        // The entry was just appended, so it sits in the last row: with four rows before, the
        // count is now five and the new row is 4.
        const int row = entries->rowCount() - 1;
        lEntries->selectRow(row);
        // newSnippetFromURL relies on this: it sets the page's title on the row in lastSelectedRow
        // right after this method returns.
        lastSelectedRow = row;
        currentTitle = entries->titleAt(row);
        lEntries->scrollTo(entries->index(row));
    }
    resetStyle();
    tSnippet->setFocus();
    if (!added)
        UserMessage::show(QStringLiteral("Snippet Error\n\nThe new snippet could not be created."), this);
    return added;
}

bool mainWindow::addNewSnippetWithText(const QString& text) {
    if (!addNewSnippet())
        return false;
    showSnippetText(text);
    // The library has the new snippet but not yet this text. The mark is what makes a later
    // checkForChanges store it.
    SetContentsChanged();
    return true;
}

void mainWindow::deleteSnippet() {
    // A negative index means no row is selected, and then not even the question is asked.
    const int row = lEntries->ListIndex();
    if (row < 0)
        return;
    // The question is about this snippet: another may be shown by the time it is answered (a file handed over).
    const QString id = lEntries->entries()->idAt(row);
    QPointer<mainWindow> self(this);
    const bool confirmed = showDialog(QStringLiteral("Do you want to delete selected row?"),
                                      QStringLiteral("This action cannot be undone and the snippet will be lost."),
                                      QStringLiteral("Delete"), QStringLiteral("Cancel"));
    if (!self || !confirmed)
        return;
    SnippetsDatabase* database = ProgramServices::library();
    if (!database || !database->removeEntryWithID(id)) {
        UserMessage::show(QStringLiteral("Delete Error\n\nThe snippet could not be deleted."), this);
        return;
    }
    SnippetListModel* entries = lEntries->entries();
    // The list may have been refilled while the question was open, so the old row number counts
    // only if it still holds this id. Otherwise the id is looked up, and a negative result means
    // the list no longer shows the snippet.
    const int deletedRow = entries->idAt(row) == id ? row : entries->rowForID(id);
    if (id != currentSnippetID) {
        // The snippet shown now stays, with its selection and any edit.
        if (deletedRow >= 0)
            entries->removeEntry(deletedRow);
        return;
    }
    // The editor is emptied and the changed mark cleared before the selection moves. With the mark
    // still set, moving on could try to save an edit of a snippet the library no longer has.
    resetStyle();
    lEntries->DoingChanges = true;
    showSnippetText({});
    lEntries->DoingChanges = false;
    setContentsChanged(false);
    DockTile::reset();

    if (deletedRow < 0)
        return;
    entries->removeEntry(deletedRow);
    if (entries->rowCount() > 0) {
        // The row that moves up into the gap is selected, or the new last row when the last was
        // deleted. Of five rows, deleting row 1 selects row 1 again, the former row 2; deleting
        // row 4 gives min(4, 3) = 3.
        const int next = std::min(deletedRow, entries->rowCount() - 1);
        lEntries->selectRow(next);
        lEntries->scrollTo(entries->index(next));
    }
}

void mainWindow::newSnippetFromFile(const QString& file, QStringList* readAsLatin1) {
    // Both values go into one arg call, which fills the places in a single pass, so a file name
    // containing "%2" is shown as it is.
    if (const std::optional<QString> refused = importFile(file, readAsLatin1))
        UserMessage::show(QStringLiteral("Import Error\n\n\"%1\" %2, so it cannot become a snippet.")
                              .arg(QFileInfo(file).fileName(), *refused),
                          this);
}

// The file is checked and read completely before a snippet is added, so a refused file leaves no
// empty row behind. An empty result does not prove an import: it also stands for an empty path, a
// file passed over silently, and a snippet that could not be added.
std::optional<QString> mainWindow::importFile(const QString& file, QStringList* readAsLatin1) {
    const QString tooLarge = QStringLiteral("is larger than 50 MB");
    if (file.isEmpty())
        return std::nullopt;
    const SnippetImport::FileCheck check = SnippetImport::checkFile(file);
    if (check.verdict == SnippetImport::Verdict::TooLarge)
        return tooLarge;
    if (check.verdict != SnippetImport::Verdict::Accepted)
        return std::nullopt;
    // What the file says of its size is not what it reads: the read itself stops at the limit.
    const SnippetImport::FileRead read = SnippetImport::readFile(check.path);
    if (read.verdict == SnippetImport::Verdict::TooLarge)
        return tooLarge;
    if (read.verdict == SnippetImport::Verdict::Unreadable)
        return QStringLiteral("cannot be read (%1)").arg(read.error);
    if (read.verdict != SnippetImport::Verdict::Accepted)
        return std::nullopt;
    const QByteArray& bytes = read.bytes;

    QPointer<mainWindow> self(this);
    importingFile = true;
    lEntries->DoingChanges = true;
    // The guard lowers both flags on every way out from here. It holds a guarded pointer because
    // the window may be destroyed before the method returns.
    const auto clearGuards = qScopeGuard([self] {
        if (self) {
            self->importingFile = false;
            self->lEntries->DoingChanges = false;
        }
    });
    // No refusal is returned, since the file itself was fine; addNewSnippet tells the user when
    // the library could not add a snippet.
    if (!addNewSnippet() || !self)
        return std::nullopt;
    const FileText::Decoded decoded = FileText::decode(bytes);
    showSnippetText(decoded.text);
    // The text is stored at once, and updateSnippet leaves the changed mark alone. Only when
    // storing fails is the mark set, so the text in the editor still counts as unsaved.
    if (!updateSnippet()) {
        SetContentsChanged();
        showSaveError();
    }
    // The window is checked again because the save error may have been shown in between. With a
    // list given, the path is only collected, so a caller importing several files can tell of them
    // in one message.
    if (self && decoded.readAsLatin1) {
        if (readAsLatin1)
            readAsLatin1->append(file);
        else
            UserMessage::show(FileText::latin1Message({file}), this);
    }
    return std::nullopt;
}

void mainWindow::newSnippetFromShell() {
    auto* shell = new wShell;
    shell->addWindowMenuEntry();
    shell->show();
    shell->raise();
    shell->activateWindow();
}

void mainWindow::newSnippetFromURL() {
    QPointer<mainWindow> self(this);
    // The callback gets the page's text and title and answers true only when the new snippet was
    // also saved. The window is checked before addNewSnippet and again after it, as it may go away
    // before the callback runs or during that call.
    wURL::run(this, [self](const QString& text, const QString& title) {
        // Only the snippet made here takes the page: a refused one leaves every other row as it was.
        if (!self || !self->addNewSnippet() || !self)
            return false;
        self->currentTitle = title;
        // lastSelectedRow is the new row, set by addNewSnippet a moment ago. Title and text are
        // both in place before save() runs.
        self->lEntries->entries()->setTitleAt(self->lastSelectedRow, title);
        self->showSnippetText(text);
        return self && self->save();
    });
}

bool mainWindow::showDialog(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& alternateCaption, SafeAnswer safe) {
    // The window may be closed under the dialog's own event loop, so the dialog must not be owned by the stack.
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("showDialog"));
    box->setWindowTitle(QStringLiteral("Verbatix"));
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(message);
    box->setInformativeText(explanation);
    QPushButton* action = box->addButton(actionCaption, QMessageBox::AcceptRole);
    QPushButton* alternate = box->addButton(alternateCaption, QMessageBox::RejectRole);
    // The default button is the action whatever the safe answer is; the safe answer governs Escape
    // and the endings without a click.
    box->setDefaultButton(action);
    QPushButton* safeButton = safe == SafeAnswer::Action ? action : alternate;
    box->setEscapeButton(safeButton);
    // The button belongs to the box, so the handler's plain pointer is good only as long as the
    // box exists. Clicking it ends exec() like a user's own click.
    QuitEnding::set(box, [safeButton] { safeButton->click(); });
    box->exec();
    // The box is a child of the window and is deleted with it. A null pointer here can mean that
    // this window is gone too, so only the parameter is used.
    if (!box)
        return safe == SafeAnswer::Action;
    const QAbstractButton* clicked = box->clickedButton();
    // The clicked button is compared before the box is deleted, since the box owns its buttons. No
    // clicked button gives the safe answer: for deleteSnippet that is Cancel, so false.
    const bool chosen = clicked ? clicked == action : safe == SafeAnswer::Action;
    delete box;
    return chosen;
}

QString mainWindow::chooseFileToOpen(bool documentsOnly) {
    // Held by a guarded pointer because the dialog is a child of the window and may be deleted
    // with it during exec(). The caller then gets an empty path, the same as for Cancel, and has
    // to check the window itself.
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("Open"), QDir::homePath());
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (documentsOnly)
        dialog->setNameFilters(DocumentFileTypes::nameFilters());
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    // The acceptance is tested as well as the list, because a dialog that was cancelled can still
    // report a selected path.
    return chosen && !files.isEmpty() ? files.first() : QString();
}

QString mainWindow::chooseFileToSave(const QString& suggestedName, const QString& defaultSuffix) {
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("Save"), QDir::homePath());
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The converted file takes this extension; with it in the name the dialog asks about the file that is
    // really replaced.
    if (!defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(defaultSuffix);
    // The suffix completes a name that has none: "notes" with the suffix "rtf" comes back as
    // "notes.rtf".
    dialog->selectFile(suggestedName);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    return chosen && !files.isEmpty() ? files.first() : QString();
}

bool mainWindow::_fileNewSnippet_Action() {
    resetIdleTimer();
    addNewSnippet();
    return true;
}

bool mainWindow::_fileNewSnippetfromSelection_Action() {
    resetIdleTimer();
    if (!tSnippet->textCursor().hasSelection())
        return true;
    // Taken from the document itself: the clipboard's plain text turns no-break spaces and line separators into
    // blanks and line ends.
    const QString selection = LineEnds::written(TextCommands::selectedText(tSnippet), m_lineEnds);
    QGuiApplication::clipboard()->setText(selection);
    QPointer<mainWindow> self(this);
    if (!addNewSnippet() || !self)
        return true;
    // The text goes in by insertPlainText and not through showSnippetText, so the new snippet's
    // line end style has to be set here, before updateSnippet stores the text.
    m_lineEnds = LineEnds::firstStyle(selection);
    tSnippet->insertPlainText(selection);
    if (!updateSnippet()) {
        SetContentsChanged();
        showSaveError();
    }
    return true;
}

bool mainWindow::_filenewSnippetfromFile_Action() {
    resetIdleTimer();
    QPointer<mainWindow> self(this);
    const QString file = chooseFileToOpen(true);
    if (self)
        newSnippetFromFile(file);
    return true;
}

bool mainWindow::_filenewSnippetfromShell_Action() {
    resetIdleTimer();
    newSnippetFromShell();
    return true;
}

bool mainWindow::_filenewSnippetfromURL_Action() {
    resetIdleTimer();
    newSnippetFromURL();
    return true;
}

bool mainWindow::_fileduplicate_Action() {
    resetIdleTimer();
    // The library copies the snippet by its id, from what it has stored, so the pending edit has
    // to be settled first.
    if (lEntries->ListIndex() < 0 || !checkForChanges())
        return true;
    SnippetsDatabase* database = ProgramServices::library();
    if (!database || !database->duplicateSnippetWithID(currentSnippetID)) {
        UserMessage::show(QStringLiteral("Duplicate Error\n\nThe snippet could not be duplicated."), this);
        return true;
    }
    // Refilling the list selects its first row, so the copy can be selected only afterwards.
    loadAllEntries();
    // The list follows the library's row order, so the copy is the last row.
    lEntries->selectRow(lEntries->entries()->rowCount() - 1);
    return true;
}

bool mainWindow::_fileDeleteSnippet_Action() {
    resetIdleTimer();
    deleteSnippet();
    return true;
}

bool mainWindow::_filesave_Action() {
    resetIdleTimer();
    // The result can be dropped, because save() itself tells the user of a failure and keeps the
    // changed mark.
    save();
    return true;
}

bool mainWindow::_filecloseWindow_Action() {
    resetIdleTimer();
    // Closing destroys the window, so nothing of it is used after this call.
    close();
    return false;
}

// The shared end of all exports: it asks for the file, then lets the given function write to it.
// The result is true even after a cancel or a failed write; failures reach the user as a message,
// not through the return value.
bool mainWindow::exportToChosenFile(const QString& suggestedName, const QString& defaultSuffix,
                                    const std::function<bool(SnippetsDatabase&, const QString&)>& write) {
    QPointer<mainWindow> self(this);
    const QString file = chooseFileToSave(suggestedName, defaultSuffix);
    SnippetsDatabase* database = ProgramServices::library();
    // The save panel runs its own event loop, in which the window may have been closed.
    if (!self || file.isEmpty() || !database)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = write(*database, file);
    // The wait cursor is taken off before a failure is shown, so it does not stay over the
    // message.
    QApplication::restoreOverrideCursor();
    if (!written)
        showExportError(database->exportRefusal());
    return true;
}

bool mainWindow::exportAll(bool (SnippetsDatabase::*exporter)(const QString&), const QString& suggestedName) {
    resetIdleTimer();
    // Exporters read from the library and not from the editor, so an edit is settled before the
    // file is asked for.
    if (!checkForChanges())
        return true;
    return exportToChosenFile(suggestedName, {}, [exporter](SnippetsDatabase& database, const QString& file) {
        return (database.*exporter)(file);
    });
}

bool mainWindow::exportSelected(bool (SnippetsDatabase::*exporter)(const QString&, const QString&),
                                const QString& defaultSuffix) {
    resetIdleTimer();
    const int row = lEntries->ListIndex();
    if (row < 0 || !checkForChanges())
        return true;
    // The row the export was asked for, even if the list moves while the save panel is open.
    const QString snippetID = currentSnippetID;
    return exportToChosenFile(fileNameForTitle(lEntries->entries()->titleAt(row)), defaultSuffix,
                              [exporter, snippetID](SnippetsDatabase& database, const QString& file) {
                                  return (database.*exporter)(file, snippetID);
                              });
}

bool mainWindow::_exportAllAsText_Action() {
    return exportAll(&SnippetsDatabase::exportAllAsText, QStringLiteral("Snippets as Text"));
}

bool mainWindow::_ExportAllJSON_Action() {
    return exportAll(&SnippetsDatabase::exportAsJSON, QStringLiteral("Snippets as JSON"));
}

bool mainWindow::_exportHTML_Action() {
    return exportSelected(&SnippetsDatabase::exportSnippetToHTMLWithID);
}

bool mainWindow::_ExportSelectedAsPDF_Action() {
    return exportSelected(&SnippetsDatabase::exportSnippetToPDFWithID);
}

bool mainWindow::_ExportSelectedAsRTF_Action() {
    // Rich text and Word pass a suffix; HTML, PDF and plain text pass none, so for those the
    // dialog returns the name without adding an extension.
    return exportSelected(&SnippetsDatabase::exportSnippetToRTFWithID, QStringLiteral("rtf"));
}

bool mainWindow::_ExportSelectedAsText_Action() {
    return exportSelected(&SnippetsDatabase::exportSnippetToTextWithID);
}

bool mainWindow::_ExportSelectedAsWord_Action() {
    return exportSelected(&SnippetsDatabase::exportSnippetToWordWithID, QStringLiteral("docx"));
}

bool mainWindow::_snippetSendEmail_Action() {
    resetIdleTimer();
    // Every character of the text is encoded, so spaces, line ends, "&", "?" and "#" stay in the body.
    const QUrl mail = QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(snippetText()));
    if (!LinkOpener::open(mail))
        UserMessage::show(QStringLiteral("Mail Error\n\nThe mail program could not be opened."), this);
    return true;
}
