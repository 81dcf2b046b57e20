/*
 * Shows one help page in a tool window that exists at most once. The first request builds it,
 * restores its frame, loads the page and shows it; later ones get the same window until it is
 * closed and destroyed. Moves and resizes are stored as they happen, but only after the open step
 * has set its flag.
 */
#include "markdown/wMarkdownCheatsheet.h"

#include "markdown/PreviewWebView.h"
#include "ui/PreviewWindowSupport.h"
#include "ui/ResourceFolder.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString preferenceKey = QStringLiteral("markdowncheatsheet");
// Becomes null by itself when the window is destroyed after closing, so the next request builds a
// new one.
QPointer<wMarkdownCheatsheet> current;
} // namespace

wMarkdownCheatsheet* wMarkdownCheatsheet::instance() {
    if (!current) {
        current = new wMarkdownCheatsheet;
        current->Event_Open();
        current->show();
    }
    return current;
}

wMarkdownCheatsheet::wMarkdownCheatsheet() : QWidget(nullptr, Qt::Tool), m_viewer(new PreviewWebView(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Markdown Syntax Cheatsheet"));
    // Only the height can change.
    setMinimumSize(700, 400);
    // restoreFrame applies these limits too: a stored size of 900 by 1000 comes back as 700 by
    // 850.
    setMaximumSize(700, 850);
    resize(700, 400);
    m_viewer->setObjectName(QStringLiteral("HTMLViewer1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
}

wMarkdownCheatsheet::~wMarkdownCheatsheet() = default;

void wMarkdownCheatsheet::Event_Open() {
    PreviewWindowSupport::restoreFrame(this, preferenceKey);
    // Set only after the restore, as updatepreference stores nothing while this is false.
    opened = true;
    m_viewer->loadPageFile(ResourceFolder::filePath(QStringLiteral("VerbatixMarkdownCheatsheet.html")));
}

void wMarkdownCheatsheet::updatepreference() {
    if (opened)
        PreviewWindowSupport::storeFrame(this, preferenceKey);
}

void wMarkdownCheatsheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (opened)
        PreviewWindowSupport::storeFrameOnceShown(this, preferenceKey);
}

// The window manager's placement arrives as a move too.
void wMarkdownCheatsheet::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updatepreference();
}

void wMarkdownCheatsheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatepreference();
}
