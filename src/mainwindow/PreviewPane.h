#pragma once

#include <QWidget>

class PreviewWebView;

// The editor panel's preview page. The web engine is started only when a page is first shown, so
// opening the main window does not pay for it.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    // The web view, made on first use.
    PreviewWebView* view();
    bool hasView() const { return m_view != nullptr; }

private:
    PreviewWebView* m_view = nullptr;
};
