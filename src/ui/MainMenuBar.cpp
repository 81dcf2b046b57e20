/*
 * Builds the program's menus once from the MenuVocabulary entries and shows the same QMenu objects
 * in the bar of each window passed to attachTo(). build() walks the entries in order and fills the
 * owning list and the name tables that later lookups use, so a menu's entry must come before the
 * entries of its items. Windows may add entries of their own; these are told apart by their
 * absence from m_byName.
 */
#include "ui/MainMenuBar.h"

#include "ui/EditingKeyGuard.h"
#include "ui/MenuVocabulary.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace {
// Returned by reference, so that instance() can fill the pointer and the post routine can clear
// it.
MainMenuBar*& instanceSlot() {
    static MainMenuBar* bar = nullptr;
    return bar;
}

const char* const shortcutProperty = "keyboardShortcut";
const char* const indexProperty = "index";
} // namespace

MainMenuBar* MainMenuBar::instance() {
    MainMenuBar*& slot = instanceSlot();
    if (!slot) {
        slot = new MainMenuBar;
        // Menus are widgets: they must be gone before the application object is.
        qAddPostRoutine([] {
            delete instanceSlot();
            instanceSlot() = nullptr;
        });
    }
    return slot;
}

MainMenuBar::MainMenuBar() {
    build();
    qApp->installEventFilter(new EditingKeyGuard(this));
}

// Goes backwards because build() appends a parent before its submenus, so the inner menus are
// deleted first.
MainMenuBar::~MainMenuBar() {
    // Submenus are owned here, not by the menus that show them.
    for (auto it = m_menus.rbegin(); it != m_menus.rend(); ++it)
        it->reset();
}

void MainMenuBar::build() {
    using namespace MenuVocabulary;
    for (const Entry& entry : entries()) {
        QAction* action = nullptr;
        if (entry.isMenu()) {
            auto menu = std::make_unique<QMenu>();
            menu->setObjectName(entry.name);
            menu->setTitle(entry.caption);
            connect(menu.get(), &QMenu::aboutToShow, this, &MainMenuBar::aboutToShowMenu);
            action = menu->menuAction();
            m_menusByName.insert(entry.name.toLower(), menu.get());
            // The parent has to be in m_menusByName by now: an unknown name would give a null
            // pointer here.
            if (entry.parent.isEmpty())
                m_topLevel.append(menu.get());
            else
                m_menusByName.value(entry.parent.toLower())->addMenu(menu.get());
            m_menus.push_back(std::move(menu));
        } else {
            QMenu* parent = m_menusByName.value(entry.parent.toLower());
            // A separator's caption "-" is what makes it a separator; styles would draw it as a title.
            action = new QAction(entry.isSeparator() ? QString() : entry.caption, parent);
            if (entry.isSeparator())
                action->setSeparator(true);
            parent->addAction(action);
        }
        action->setObjectName(entry.name);
        action->setProperty(shortcutProperty, entry.shortcut);
        if (entry.flags & Indexed)
            action->setProperty(indexProperty, 0);
        if (entry.flags & Hidden)
            action->setVisible(false);
        // An explicit role, NoRole included, keeps Qt on macOS from choosing one by the caption
        // and moving the item to the application menu.
        if (entry.flags & QuitItem)
            action->setMenuRole(QAction::QuitRole);
        else if (entry.flags & AboutItem)
            action->setMenuRole(QAction::AboutRole);
        else if (entry.flags & SettingsItem)
            action->setMenuRole(QAction::PreferencesRole);
        else
            action->setMenuRole(QAction::NoRole);
        if (isWindowShortcut(entry.shortcut))
            action->setShortcut(
                QKeySequence::fromString(translateShortcut(entry.shortcut), QKeySequence::PortableText));
        // With this context the key works only in a widget that holds the action and has the
        // focus; giveKeyTo() adds it there.
        if (entry.flags & ControlKey)
            action->setShortcutContext(Qt::WidgetShortcut);
        m_items.append(action);
        m_byName.insert(entry.name.toLower(), action);
    }
}

QAction* MainMenuBar::item(const QString& name) const {
    return m_byName.value(name.toLower());
}

QMenu* MainMenuBar::menu(const QString& name) const {
    return m_menusByName.value(name.toLower());
}

QList<QMenu*> MainMenuBar::topLevelMenus() const {
    return m_topLevel;
}

QMenuBar* MainMenuBar::attachTo(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MainMenuBar"));
    // QMenuBar does not own the menus added to it, so a bar can go with its window while the menus
    // live on.
    for (QMenu* menu : m_topLevel)
        bar->addMenu(menu);
    window->setMenuBar(bar);
    return bar;
}

void MainMenuBar::giveKeyTo(const QString& name, QWidget* control) {
    // An unknown name, or an item whose key already works in the whole window, is passed over.
    if (QAction* action = item(name); action && action->shortcutContext() == Qt::WidgetShortcut)
        control->addAction(action);
}

void MainMenuBar::showAddedEntries(bool shown) {
    for (const auto& menu : m_menus) {
        for (QAction* entry : menu->actions()) {
            // A vocabulary item is found under its own name; any other result, null included,
            // marks an entry added later.
            if (!entry->isSeparator() && m_byName.value(entry->objectName().toLower()) != entry)
                entry->setVisible(shown);
        }
    }
}

void MainMenuBar::disableSubmenusThatCannotAct(bool onlyEnabledItemsAct) {
    // Submenus are built after the menus that hold them: the innermost are settled first.
    for (auto it = m_menus.rbegin(); it != m_menus.rend(); ++it) {
        QMenu* menu = it->get();
        if (m_topLevel.contains(menu))
            continue;
        const QList<QAction*> items = menu->actions();
        // A submenu with two visible but disabled items still opens when onlyEnabledItemsAct is
        // false and is disabled when it is true.
        const bool acts = std::any_of(items.begin(), items.end(), [onlyEnabledItemsAct](const QAction* item) {
            return !item->isSeparator() && item->isVisible() && (item->isEnabled() || !onlyEnabledItemsAct);
        });
        // This only disables; MenuCommands::refresh() must have enabled the submenus before, or
        // they would stay disabled after gaining items.
        if (!acts)
            menu->menuAction()->setEnabled(false);
    }
}

QString MainMenuBar::keyboardShortcut(const QAction* item) {
    return item ? item->property(shortcutProperty).toString() : QString();
}

QAction* MainMenuBar::addWindowEntry(QWidget* window) {
    QMenu* windowMenu = menu(QStringLiteral("WindowMenu"));
    if (!windowMenu)
        return nullptr;
    // Read once: nothing here follows a later change of the title.
    QString caption = window->windowTitle();
    // A title is shown as it is; "&" would otherwise mark a shortcut letter.
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* entry = new QAction(caption, window);
    connect(entry, &QAction::triggered, window, [window] {
        window->show();
        window->raise();
        window->activateWindow();
    });
    windowMenu->addAction(entry);
    return entry;
}
