#pragma once

#include <QByteArray>
#include <QObject>

// A web view of the web engine module, as the program reaches it. The module and the engine's libraries are
// loaded with the first preview shown, so no file outside the module names a web engine type.
class WebPageView {
public:
    enum class EditAction { Undo, Cut, Copy, Paste, SelectAll };

    virtual ~WebPageView() = default;

    // Shows the page (UTF-8 HTML), served from memory.
    virtual void showPage(const QByteArray& html) = 0;
    // The standard editing commands, run on the page.
    virtual void triggerEditAction(EditAction action) = 0;
};

#define WebPageView_iid "org.verbatix.WebPageView/1"
Q_DECLARE_INTERFACE(WebPageView, WebPageView_iid)
