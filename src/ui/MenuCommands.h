#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QWidget;

// Binds command handlers to menu items by item name and carries each chosen command to the first
// handler that takes it: the focused control (and the controls around it), then the standard editing
// of a focused text control, then the active window, then the application. A handler answers whether
// it handled the command. Item enabling is recomputed here whenever the state it depends on changes.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    using EnablingPass = std::function<void()>;

    static MenuCommands* instance();

    // A window's or a control's handler for an item; it lives as long as its owner.
    void addMenuHandler(QWidget* owner, const QString& itemName, Handler handler);
    // The application object's handler for an item; it lives as long as its owner.
    void addApplicationMenuHandler(QObject* owner, const QString& itemName, Handler handler);
    // Sets items enabled or disabled after automatic enabling has run. A window's pass runs while it
    // is the active window; an application pass always runs.
    void addEnablingPass(QObject* owner, EnablingPass pass, bool application = false);

    // Runs the command of the item; answers whether a handler took it.
    bool dispatch(const QString& itemName);

    // Whether a handler for the item can be reached from the current focus and active window.
    bool isReachable(const QString& itemName) const;

    // Brings every item's enabled state up to date now.
    void refresh();
    // The same, once control is back in the event loop (coalesces bursts of state changes).
    void scheduleRefresh();

private:
    MenuCommands();
    void forget(QObject* owner);
    bool routeStandardEditing(QWidget* focus, const QString& key, bool perform) const;
    QWidget* focusedControl() const;
    void noteFocus(QWidget* old, QWidget* now);

    QHash<QObject*, QHash<QString, Handler>> m_handlers; // item names in lower case
    QHash<QObject*, bool> m_applicationOwners;
    struct Pass {
        QObject* owner;
        EnablingPass pass;
        bool application;
    };
    std::vector<Pass> m_passes;
    bool m_refreshPending = false;
    QPointer<QWidget> m_focusBeforeMenuBar;
};
