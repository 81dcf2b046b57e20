#include "markdown/wWebPreview.h"

#include "markdown/PreviewWebView.h"
#include "markdown/PreviewWindowSupport.h"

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
    return current;
}

wWebPreview::wWebPreview() : m_htmlRender(new PreviewWebView(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Web Preview"));
    setMinimumSize(600, 400);
    setMaximumSize(32000, 32000);
    resize(600, 400);
    m_htmlRender->setObjectName(QStringLiteral("htmlRender"));
    setCentralWidget(m_htmlRender);
}

wWebPreview::~wWebPreview() = default;

void wWebPreview::Event_Open() {
    PreviewWindowSupport::restoreFrame(this, preferenceKey);
    opened = true;
}

void wWebPreview::updatepreference() {
    if (opened)
        PreviewWindowSupport::storeFrame(this, preferenceKey);
}

bool wWebPreview::_filecloseWindow_Action() {
    close();
    return true;
}

void wWebPreview::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    updatepreference();
}

void wWebPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    updatepreference();
}
