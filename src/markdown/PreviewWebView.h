#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <memory>

class QWebEngineProfile;
class QWebEnginePage;
class PreviewPageStore;

// The web view that shows snippet pages. Snippets may hold any HTML, even whole fetched web pages, so it
// runs no script, opens no window, reads no local file and goes nowhere on its own: its pages come from
// memory (nothing of an encrypted library is written to disk, and there is no size limit), remote
// images and style sheets still load, and clicked web and mail links open outside the program.
class PreviewWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit PreviewWebView(QWidget* parent = nullptr);
    ~PreviewWebView() override;

    // Makes the page scheme known to the web engine; must run before the engine starts (the first view
    // does it if nobody did before).
    static void registerScheme();
    // Run before the application object, after Qt::AA_ShareOpenGLContexts: the GL context the web engine shares
    // with the widgets is then made with the first view, not at start-up, which then costs no GL driver.
    static void deferEngineStart();

    // Converts the text to a page off the UI thread and shows it. Typing calls the debounced form, so a
    // burst of keys converts once; a result that a later request overtook is dropped.
    void setMarkdown(const QString& text);
    void setMarkdownNow(const QString& text);
    // Shows a finished page, or the contents of a page file (a missing file shows an empty page).
    void setPageHtml(const QString& html);
    void loadPageFile(const QString& path);

    // The page last handed to the engine, as the engine got it (UTF-8).
    QByteArray currentPage() const;

    static constexpr int debounceMilliseconds = 200;

protected:
    // Only the editing commands: going back, reloading or saving make no sense for a page held in memory.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startConversion(const QString& text);
    void showPage(const QByteArray& html);

    // Declared in this order so the page goes before its profile, as the engine requires.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
    PreviewPageStore* m_pages = nullptr;
    QTimer m_debounce;
    QString m_pendingText;
    quint64 m_generation = 0;
};
