/*
 * Holds a single main window around a web view and keeps its frame in a preference. The first
 * request builds it, attaches the shared menu bar and restores its frame, but leaves it hidden;
 * showing it and giving it a page is up to the caller. Once the open step is done, each move or
 * resize stores the frame again.
 */
#include "markdown/wWebPreview.h"

#include "markdown/PreviewWebView.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/PreviewWindowSupport.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>

namespace {
const QString preferenceKey = QStringLiteral("htmlviewer");
QPointer<wWebPreview> current;
} // namespace

wWebPreview* wWebPreview::instance() {
    if (!current) {
        current = new wWebPreview;
        current->Event_Open();
    }
    return current;
}

wWebPreview* wWebPreview::existingInstance() {
    // Null before the first request, and again once a closed window has been destroyed.
    return current;
}

wWebPreview::wWebPreview() : m_htmlRender(new PreviewWebView(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Web Preview"));
    MainMenuBar::instance()->attachTo(this);
    m_htmlRender->setObjectName(QStringLiteral("htmlRender"));
    // The sizes are the page's: the menu bar comes on top of them.
    m_htmlRender->setMinimumSize(600, 400);
    setCentralWidget(m_htmlRender);
    setMaximumSize(32000, 32000);
    // Comes after attachTo, as the menu bar's height is added: with a bar 25 high the window
    // starts at 600 by 425.
    resize(600, 400 + menuBar()->sizeHint().height());
    AddMenuHandlers();
}

wWebPreview::~wWebPreview() = default;

void wWebPreview::AddMenuHandlers() {
    // Edit's Copy, Select All and the rest reach the focused web view without a handler of ours.
    MenuCommands* commands = MenuCommands::instance();
    commands->addMenuHandler(this, QStringLiteral("filecloseWindow"), [this] { return _filecloseWindow_Action(); });
    commands->addEnablingPass(this, [this] { Event_EnableMenuItems(); });
}

void wWebPreview::Event_EnableMenuItems() {
    // Each enabling pass disables the item again while this window takes part; a menu without it
    // is skipped.
    if (QAction* expand = MainMenuBar::instance()->item(QStringLiteral("EditExpand")))
        expand->setEnabled(false);
}

void wWebPreview::Event_Open() {
    PreviewWindowSupport::restoreFrame(this, preferenceKey);
    opened = true;
}

void wWebPreview::updatepreference() {
    if (opened)
        PreviewWindowSupport::storeFrame(this, preferenceKey);
}

bool wWebPreview::_filecloseWindow_Action() {
    // With WA_DeleteOnClose the deletion waits for the event loop, so this object still exists
    // when the handler returns.
    close();
    return true;
}

void wWebPreview::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (opened)
        PreviewWindowSupport::storeFrameOnceShown(this, preferenceKey);
}

void wWebPreview::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    updatepreference();
}

void wWebPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    updatepreference();
}
