#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QWidget>

class WebPageView;

// Shows snippet pages in the web engine's view (see EngineWebView for what a page may do). The engine lives in a
// module of its own, loaded when the first of these is made: a start that shows no preview loads none of it.
class PreviewWebView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWebView(QWidget* parent = nullptr);
    ~PreviewWebView() override;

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
    QByteArray currentPage() const { return m_currentPage; }

    static constexpr int debounceMilliseconds = 200;

private:
    void startConversion(const QString& text);
    void showPage(const QByteArray& html);

    WebPageView* m_view = nullptr; // none when the module could not be loaded
    QByteArray m_currentPage;
    QTimer m_debounce;
    QString m_pendingText;
    quint64 m_generation = 0;
};
