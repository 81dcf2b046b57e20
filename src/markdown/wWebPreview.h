#pragma once

#include <QMainWindow>

class PreviewWebView;

// "Web Preview": the current snippet as a rendered page, or the release notes. One at a time; closing it
// destroys it and the next request builds a new one at the stored frame.
class wWebPreview : public QMainWindow {
    Q_OBJECT
public:
    // The open window, or a new hidden one whose open step has run.
    static wWebPreview* instance();
    // The open window, or none; asks without building one.
    static wWebPreview* existingInstance();
    ~wWebPreview() override;

    PreviewWebView* htmlRender() const { return m_htmlRender; }

    // Stores the frame under "htmlviewer" once the open step is done.
    void updatepreference();
    bool _filecloseWindow_Action();

    bool opened = false;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    wWebPreview();
    void AddMenuHandlers();
    void Event_EnableMenuItems();
    void Event_Open();

    PreviewWebView* m_htmlRender;
};
