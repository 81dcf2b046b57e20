#pragma once

#include <QWidget>

class PreviewWebView;

// "Markdown Syntax Cheatsheet": a floating window with the cheat-sheet page of the resource folder. One at a
// time; it is visible as soon as it is built.
class wMarkdownCheatsheet : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one, shown, whose open step has run.
    static wMarkdownCheatsheet* instance();
    ~wMarkdownCheatsheet() override;

    PreviewWebView* HTMLViewer1() const { return m_viewer; }

    // Stores the frame under "markdowncheatsheet" once the open step is done and the window is shown.
    void updatepreference();

    bool opened = false;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    wMarkdownCheatsheet();
    void Event_Open();

    PreviewWebView* m_viewer;
};
