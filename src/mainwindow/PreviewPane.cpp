/*
 * Holds an empty, marginless layout until view() is first called, then fills it with one web view.
 */
#include "mainwindow/PreviewPane.h"

#include "markdown/PreviewWebView.h"

#include <QVBoxLayout>

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

PreviewWebView* PreviewPane::view() {
    if (!m_view) {
        // The pane, as parent, deletes the view.
        m_view = new PreviewWebView(this);
        m_view->setObjectName(QStringLiteral("htmlRenderer"));
        layout()->addWidget(m_view);
    }
    return m_view;
}
