#include "mainwindow/PreviewPane.h"

#include <QVBoxLayout>
#include <QWebEngineView>

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QWebEngineView* PreviewPane::view() {
    if (!m_view) {
        m_view = new QWebEngineView(this);
        m_view->setObjectName(QStringLiteral("htmlRenderer"));
        layout()->addWidget(m_view);
    }
    return m_view;
}
