// Menu enabling of the main window, its View and Window commands, and Edit > Expand.
#include "app/App.h"
#include "app/MainMenuBar.h"
#include "app/MenuCommands.h"
#include "mainwindow/MainWindowEnabling.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wWebPreview.h"
#include "store/SnippetsDatabase.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {
SnippetsDatabase* library() {
    App* app = App::instance();
    return app ? app->database.get() : nullptr;
}
} // namespace

void mainWindow::Event_EnableMenuItems() {
    MainWindowState state;
    state.rowSelected = lEntries->ListIndex() >= 0;
    state.textSelected = tSnippet->textCursor().hasSelection();
    state.changed = ContentsChanged();
    state.listHasRows = lEntries->entries()->rowCount() > 0;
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
    // The expansion editor opens here, modally; the submenu is rebuilt once it has closed.
    refreshExpandMenu();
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
    SnippetsDatabase* database = library();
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
    SnippetsDatabase* database = library();
    const auto expansion = database ? database->textExpandForID(id) : std::nullopt;
    if (!expansion)
        return;
    const QString& text = expansion->first;
    QTextCursor cursor = tSnippet->textCursor();
    const int start = cursor.selectionStart();
    cursor.insertText(text);
    bool ok = false;
    const int caret = expansion->second.toInt(&ok);
    if (ok && caret >= 0 && caret <= text.size())
        cursor.setPosition(start + caret);
    tSnippet->setTextCursor(cursor);
}

void mainWindow::DoHTMLPreview() {
    wWebPreview* preview = wWebPreview::instance();
    preview->show();
    preview->raise();
    preview->htmlRender()->setMarkdownNow(tSnippet->toPlainText());
}
