#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The program's one set of menus, built once and shared by the menu bar of every window that has one:
// a caption or enabled state changed here is seen in all of them. Every item is a QAction whose
// object name is its item name; lookups by name ignore letter case.
class MainMenuBar : public QObject {
    Q_OBJECT
public:
    static MainMenuBar* instance();

    // Any item of the bar by its name (a menu or submenu answers with its menu action); null when none.
    QAction* item(const QString& name) const;
    // A top-level menu or submenu by its name; null when none.
    QMenu* menu(const QString& name) const;

    // The six top-level menus, in order: File, Edit, Snippet, View, Window, Help.
    QList<QMenu*> topLevelMenus() const;
    // Every item of the vocabulary, in build order.
    const QList<QAction*>& items() const { return m_items; }

    // Gives a window its menu bar, holding the shared menus.
    QMenuBar* attachTo(QMainWindow* window);

    // Adds an entry for the window to the Window menu that brings it to the front; null when there is no
    // such menu. The window owns the entry, so closing it takes away its own entry and no other.
    QAction* addWindowEntry(QWidget* window);

    // Shows or hides the entries windows added to the menus (expansions, open windows): they name what the
    // library holds.
    void showAddedEntries(bool shown);
    // Disables each submenu that shows no item; with onlyEnabledItemsAct, also each whose items are all disabled.
    void disableSubmenusThatCannotAct(bool onlyEnabledItemsAct);

    // Lets the key of an item that acts only in its own control work while that control has the focus.
    void giveKeyTo(const QString& name, QWidget* control);

    // The shortcut as the vocabulary writes it ("Cmd+Shift+N"); empty for none.
    static QString keyboardShortcut(const QAction* item);

signals:
    // Emitted before a menu of the bar opens, so its items' enabled states can be brought up to date.
    void aboutToShowMenu();

private:
    MainMenuBar();
    ~MainMenuBar() override;
    void build();

    std::vector<std::unique_ptr<QMenu>> m_menus;
    QList<QMenu*> m_topLevel;
    QList<QAction*> m_items;
    QHash<QString, QAction*> m_byName; // keys in lower case
    QHash<QString, QMenu*> m_menusByName;
};
