#pragma once

#include "ui/WebPageView.h"

#include <QWebEngineView>
#include <memory>

class QWebEngineProfile;
class QWebEnginePage;
class PreviewPageStore;

// The web engine's view of snippet pages. Snippets may hold any HTML, even whole fetched web pages, so it
// runs no script, opens no window, reads no local file and goes nowhere on its own: its pages come from
// memory (nothing of an encrypted library is written to disk, and there is no size limit), it fetches nothing
// from outside but remote images, and those only inside the engine's sandbox (see PreviewRequestPolicy), and clicked
// web and mail links open outside the program.
class EngineWebView : public QWebEngineView, public WebPageView {
    Q_OBJECT
    Q_INTERFACES(WebPageView)
public:
    explicit EngineWebView(QWidget* parent = nullptr);
    ~EngineWebView() override;

    void showPage(const QByteArray& html) override;
    void triggerEditAction(EditAction action) override;

protected:
    // Only the editing commands: going back, reloading or saving make no sense for a page held in memory.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Declared in this order so the page goes before its profile, as the engine requires.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
    PreviewPageStore* m_pages = nullptr;
};
