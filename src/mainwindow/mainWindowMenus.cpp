// Menu enabling of the main window, its View and Window commands, and Edit > Expand.
#include "expansion/PlaceholderDialogPrompter.h"
#include "expansion/TextExpanderHelper.h"
#include "expansion/wExpandTextEditor.h"
#include "mainwindow/MainWindowEnabling.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wWebPreview.h"
#include "store/SnippetsDatabase.h"
#include "texttools/EditorCommands.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

void mainWindow::Event_EnableMenuItems() {
    MainWindowState state;
    state.rowSelected = lEntries->ListIndex() >= 0;
    state.textShown = !m_textHeldBack;
    state.textSelected = tSnippet->textCursor().hasSelection();
    state.changed = ContentsChanged();
    state.listHasRows = lEntries->entries()->rowCount() > 0;
    state.findNextState = searching.has_value();
    MenuCommands* commands = MenuCommands::instance();
    MainMenuBar* bar = MainMenuBar::instance();
    for (const auto& [name, on] : mainWindowEnabling(state)) {
        QAction* item = bar->item(name);
        if (!item)
            continue;
        // A command whose handler is not there yet stays disabled whatever the state.
        const bool enabled = on && (item->menu() || commands->isReachable(name));
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
}

void mainWindow::refreshMenus() {
    // At once rather than later: a shortcut pressed right after a change must see it.
    MenuCommands::instance()->refresh();
}

void mainWindow::psEdit_Action() {
    psPreview->setCurrentState(false);
}

void mainWindow::psPreview_Action() {
    psEdit->setCurrentState(false);
}

bool mainWindow::_viewTextExpansionEditor_Action() {
    resetIdleTimer();
    openExpansionEditor();
    return true;
}

void mainWindow::openExpansionEditor() {
    wExpandTextEditor::instance()->exec();
}

bool mainWindow::_editnewExpansionfromSelection_Action() {
    resetIdleTimer();
    const QString selection = TextCommands::selectedText(tSnippet);
    auto* editor = new wExpandTextEditor;
    editor->addrecord();
    editor->tExpandedText->setPlainText(selection);
    editor->exec();
    return true;
}

bool mainWindow::_windowHTMLPreview_Action() {
    resetIdleTimer();
    DoHTMLPreview();
    return true;
}

void mainWindow::refreshExpandMenu() {
    QMenu* menu = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"));
    if (!menu)
        return;
    const QList<QAction*> items = menu->actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        menu->removeAction(*it);
        if ((*it)->parent() == menu)
            delete *it;
    }
    SnippetsDatabase* database = ProgramServices::library();
    if (!database)
        return;
    for (const auto& [title, id] : database->getAllExpandedRecords()) {
        auto* item = new QAction(title, menu);
        item->setObjectName(QStringLiteral("ExpandMenu"));
        item->setData(id);
        const QString rowID = id;
        // Connected to this window, so an item outliving it does nothing.
        connect(item, &QAction::triggered, this, [this, rowID] {
            if (QApplication::activeWindow() == this)
                DoExpandText(rowID);
        });
        menu->addAction(item);
    }
}

void mainWindow::DoExpandText(const QString& id) {
    if (m_textHeldBack)
        return;
    // A fresh expander for this one request; the editor's own keeps tracking what is typed.
    TextExpanderHelper expander(libraryExpansions(), m_prompter.get());
    const QTextCursor cursor = tSnippet->textCursor();
    TextSnapshot area{TextCommands::editorText(tSnippet), cursor.selectionStart(),
                      cursor.selectionEnd() - cursor.selectionStart()};
    const int revision = tSnippet->document()->revision();
    QPointer<mainWindow> self(this);
    const std::optional<TextReplacement> replacement = expander.expandWithExpansionID(id, area);
    if (!self || !replacement)
        return;
    QGuiApplication::clipboard()->setText(replacement->text);
    if (expander.clipboardmode()) {
        UserMessage::show(QStringLiteral("Expansion done\n\nThe resulting text is on the Clipboard."), this);
        return;
    }
    // The placeholder questions run a modal loop; a text changed meanwhile keeps the expansion on the clipboard.
    if (tSnippet->document()->revision() != revision || TextCommands::editorText(tSnippet) != area.text)
        return;
    if (!SnippetTextEdit::admits(tSnippet, replacement->start, replacement->start, replacement->text,
                                 QStringLiteral("Nothing was put in; the expansion is on the Clipboard."), this))
        return;
    QTextCursor edit(tSnippet->document());
    takeLineEndsFrom(replacement->text);
    edit.beginEditBlock();
    edit.setPosition(int(replacement->start));
    edit.insertText(replacement->text);
    edit.endEditBlock();
    edit.setPosition(int(replacement->caret));
    tSnippet->setTextCursor(edit);
}

void mainWindow::DoHTMLPreview() {
    wWebPreview* preview = wWebPreview::instance();
    preview->show();
    preview->raise();
    previewEditorText(preview->htmlRender(), true);
}

// The size is kept within 1..288 so Reduce Size can never leave an editor with no visible text. A snippet without
// a size of its own steps from the default size it is shown in.
int mainWindow::shownTextSize() const {
    const int shown = tSnippet->font().pointSize();
    return editorTextSize() > 0 || shown <= 0 ? editorTextSize() : shown;
}

bool mainWindow::_editincrementSize_Action() {
    resetIdleTimer();
    setEditorTextSize(int(EditorCommands::steppedTextSize(shownTextSize(), 1)));
    setContentsChanged(true);
    return true;
}

bool mainWindow::_editreduceSize_Action() {
    resetIdleTimer();
    setEditorTextSize(int(EditorCommands::steppedTextSize(shownTextSize(), -1)));
    setContentsChanged(true);
    return true;
}

bool mainWindow::_snippetConverttoText_Action() {
    resetIdleTimer();
    psEdit->setCurrentState(true);
    resetStyle();
    setContentsChanged(true);
    return true;
}

// The editor holds plain text already, and text commands leave the user's clipboard alone.
bool mainWindow::_textConverttoPlainText_Action() {
    resetIdleTimer();
    psEdit->setCurrentState(true);
    return true;
}

// Bold, Italic, Underline and Color have no styled text to act on in the plain-text editor.
bool mainWindow::_editBold_Action() {
    resetIdleTimer();
    return true;
}

bool mainWindow::_edititalic_Action() {
    resetIdleTimer();
    return true;
}

bool mainWindow::_editunderline_Action() {
    resetIdleTimer();
    return true;
}

bool mainWindow::_editcolor_Action() {
    resetIdleTimer();
    return true;
}
