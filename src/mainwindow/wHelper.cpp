/*
 * Builds the snippet window, finds one that is already open, and ties its menu entry to its life.
 * openSnippet first asks findOpen for a match and reads the store only when there is none. It sets
 * the title and id before addWindowMenuEntry, which copies the id into the entry. An accepted
 * close removes the entry at once; the destructor covers a window destroyed without one.
 */
#include "mainwindow/wHelper.h"

#include "store/SnippetsDatabase.h"
#include "texttools/SnippetTextEdit.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/ProgramServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>

wHelper::wHelper(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("wHelper"));
    // openSnippet creates the window without a parent, so nothing else would free it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    MainMenuBar::instance()->attachTo(this);

    tSnippet = new SnippetTextEdit(this);
    tSnippet->setObjectName(QStringLiteral("tSnippet"));
    tSnippet->setReadOnly(true);
    // Must follow setReadOnly(true), which resets these flags to mouse selection alone.
    tSnippet->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    tSnippet->setTabChangesFocus(true);
    tSnippet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tSnippet->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    tSnippet->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette palette = tSnippet->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    // The selection shows only while the window is active.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    tSnippet->setPalette(palette);
    setCentralWidget(tSnippet);
    // The sizes are the text's: the menu bar comes on top of them.
    tSnippet->setMinimumSize(378, 400);
    setMaximumSize(32000, 32000);
    resize(378, 400 + menuBar()->sizeHint().height());

    MenuCommands::instance()->addMenuHandler(this, QStringLiteral("filecloseWindow"),
                                             [this] { return _filecloseWindow_Action(); });
}

wHelper::~wHelper() {
    removeWindowMenuEntry();
}

wHelper* wHelper::findOpen(const QString& id) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* helper = qobject_cast<wHelper*>(window);
        // A closed window stays among the top-level widgets, hidden, until its deferred deletion
        // runs; the visibility test keeps it from being handed out again.
        if (helper && helper->isVisible() && helper->id.compare(id, Qt::CaseInsensitive) == 0)
            return helper;
    }
    return nullptr;
}

wHelper* wHelper::openSnippet(const QString& id, const QString& title) {
    if (wHelper* open = findOpen(id)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    // Asked for only now, so a window already open still comes forward when there is no library.
    SnippetsDatabase* store = ProgramServices::library();
    if (!store)
        return nullptr;
    const SnippetContent content = store->retrieveSnippetForID(id);
    auto* helper = new wHelper;
    helper->setWindowTitle(title);
    helper->id = id;
    helper->addWindowMenuEntry();
    helper->show();
    // The constructor is what fills tSnippet, with a SnippetTextEdit, so the cast holds.
    static_cast<SnippetTextEdit*>(helper->tSnippet)->loadText(content.text);
    return helper;
}

QAction* wHelper::addWindowMenuEntry() {
    if (m_windowMenuEntry)
        return m_windowMenuEntry;
    m_windowMenuEntry = MainMenuBar::instance()->addWindowEntry(this);
    if (m_windowMenuEntry)
        m_windowMenuEntry->setData(id);
    return m_windowMenuEntry;
}

// Deleting the action clears the QPointer, so the destructor's call after a close deletes null and
// does nothing.
void wHelper::removeWindowMenuEntry() {
    // A deleted action leaves every menu that shows it.
    delete m_windowMenuEntry;
}

void wHelper::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // A refused close leaves the window open, so its entry has to stay.
    if (event->isAccepted())
        removeWindowMenuEntry();
}

bool wHelper::_filecloseWindow_Action() {
    close();
    return true;
}
