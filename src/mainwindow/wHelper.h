#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QAction;
class QPlainTextEdit;

// One snippet's text, read-only, in a window of its own, so that several snippets can stay in view. The
// text, the title and the id are those of the moment it opened. While it is open it has its own entry in
// the Window menu; the entry belongs to the window and goes with it, even when another window has the
// same title.
class wHelper : public QMainWindow {
    Q_OBJECT
public:
    explicit wHelper(QWidget* parent = nullptr);
    ~wHelper() override;

    // The row id, as text, of the snippet shown.
    QString id;
    QPlainTextEdit* tSnippet;

    // The window of that snippet brought to the front when one is open; otherwise a new one, titled and
    // listed in the Window menu, showing the snippet's stored text. Null when there is no library.
    static wHelper* openSnippet(const QString& id, const QString& title);
    // The open window that shows the snippet with this row id, or null.
    static wHelper* findOpen(const QString& id);

    // Appends this window's entry to the Window menu (caption: the window's title; data: its id), once.
    QAction* addWindowMenuEntry();
    QAction* windowMenuEntry() const { return m_windowMenuEntry; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void removeWindowMenuEntry();
    bool _filecloseWindow_Action();

    QPointer<QAction> m_windowMenuEntry;
};
