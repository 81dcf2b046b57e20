/*
 * Carries a menu command to the handler nearest the keyboard focus and keeps the shared items
 * enabled to match. dispatch() and isReachable() go through the same chain: the focused control
 * and its parents below the window, standard text editing, the active window, then the
 * application-wide owners. refresh() enables items by that reachability, lets the registered
 * passes correct the result and finally settles added entries and submenus. Focus changes and
 * registrations only schedule a refresh, while a menu about to open runs it at once.
 */
#include "ui/MenuCommands.h"

#include "ui/MainMenuBar.h"
#include "ui/ProgramServices.h"
#include "ui/ResultInsertion.h"
#include "ui/WebPageView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <optional>

namespace {

MenuCommands*& instanceSlot() {
    static MenuCommands* commands = nullptr;
    return commands;
}

enum class EditCommand { None, Undo, Cut, Copy, Paste, Clear, SelectAll };

EditCommand editCommand(const QString& key) {
    // Keys are in lower case, as both callers of routeStandardEditing() pass them.
    static const QHash<QString, EditCommand> commands = {
        {QStringLiteral("editundo"), EditCommand::Undo},   {QStringLiteral("editcut"), EditCommand::Cut},
        {QStringLiteral("editcopy"), EditCommand::Copy},   {QStringLiteral("editpaste"), EditCommand::Paste},
        {QStringLiteral("editclear"), EditCommand::Clear}, {QStringLiteral("editselectall"), EditCommand::SelectAll},
    };
    return commands.value(key, EditCommand::None);
}

// textCursor() returns a copy: the removal changes the document, but the visible cursor moves only
// when the copy is set back. Without a selection nothing is removed.
template <typename Edit> void clearSelection(Edit* edit) {
    QTextCursor cursor = edit->textCursor();
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

// A line edit's own delete also takes the character after the cursor when nothing is selected.
void clearSelection(QLineEdit* edit) {
    edit->del();
}

// Serves line, plain and rich text edits alike, since they share these method names; only clearing
// differs, and overloading picks the right clearSelection().
template <typename Edit> bool runOnEdit(Edit* edit, EditCommand command) {
    switch (command) {
    case EditCommand::Undo:
        edit->undo();
        return true;
    case EditCommand::Cut:
        edit->cut();
        return true;
    case EditCommand::Copy:
        edit->copy();
        return true;
    case EditCommand::Paste:
        edit->paste();
        return true;
    case EditCommand::Clear:
        clearSelection(edit);
        return true;
    case EditCommand::SelectAll:
        edit->selectAll();
        return true;
    case EditCommand::None:
        break;
    }
    return false;
}

bool runOnWebView(WebPageView* view, EditCommand command) {
    using Action = WebPageView::EditAction;
    switch (command) {
    case EditCommand::Undo:
        view->triggerEditAction(Action::Undo);
        return true;
    case EditCommand::Cut:
        view->triggerEditAction(Action::Cut);
        return true;
    case EditCommand::Copy:
        view->triggerEditAction(Action::Copy);
        return true;
    case EditCommand::Paste:
        view->triggerEditAction(Action::Paste);
        return true;
    case EditCommand::SelectAll:
        view->triggerEditAction(Action::SelectAll);
        return true;
    // Clear is not carried out for a web view; routeStandardEditing() gives the same answer when
    // only asked, and the two must stay in step.
    case EditCommand::Clear:
    case EditCommand::None:
        break;
    }
    return false;
}

} // namespace

MenuCommands* MenuCommands::instance() {
    MenuCommands*& slot = instanceSlot();
    if (!slot) {
        slot = new MenuCommands;
        // The constructor has already made MainMenuBar, whose routine was therefore added earlier.
        // Post routines run last added first, so this object goes before the menus it uses.
        qAddPostRoutine([] {
            delete instanceSlot();
            instanceSlot() = nullptr;
        });
    }
    return slot;
}

MenuCommands::MenuCommands() {
    MainMenuBar* bar = MainMenuBar::instance();
    // Entries that windows add are not in items(), so they keep only their own connections and
    // never reach dispatch().
    for (QAction* item : bar->items()) {
        if (item->menu() || item->isSeparator())
            continue;
        connect(item, &QAction::triggered, this, [this, item] { dispatch(item->objectName()); });
    }
    connect(bar, &MainMenuBar::aboutToShowMenu, this, &MenuCommands::refresh);
    connect(qApp, &QApplication::focusChanged, this, &MenuCommands::noteFocus);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MenuCommands::scheduleRefresh);
}

void MenuCommands::noteFocus(QWidget* old, QWidget* now) {
    if (qobject_cast<QMenuBar*>(now))
        m_focusBeforeMenuBar = old;
    scheduleRefresh();
}

// A menu opened with its key takes the focus to the menu bar until it closes; its items are for the control the
// user was in.
QWidget* MenuCommands::focusedControl() const {
    QWidget* focus = QApplication::focusWidget();
    // Comparing windows keeps a control remembered from one window from answering for the menu bar
    // of another.
    if (qobject_cast<QMenuBar*>(focus) && m_focusBeforeMenuBar && m_focusBeforeMenuBar->window() == focus->window())
        return m_focusBeforeMenuBar;
    return focus;
}

void MenuCommands::addMenuHandler(QWidget* owner, const QString& itemName, Handler handler) {
    // Tested before the insertion below creates the entry, so destroyed is connected only at the
    // owner's first registration. A second handler for the same item replaces the first.
    if (!m_handlers.contains(owner))
        connect(owner, &QObject::destroyed, this, [this, owner] { forget(owner); });
    m_handlers[owner].insert(itemName.toLower(), std::move(handler));
    scheduleRefresh();
}

void MenuCommands::addApplicationMenuHandler(QObject* owner, const QString& itemName, Handler handler) {
    if (!m_handlers.contains(owner))
        connect(owner, &QObject::destroyed, this, [this, owner] { forget(owner); });
    m_applicationOwners.insert(owner, true);
    m_handlers[owner].insert(itemName.toLower(), std::move(handler));
    scheduleRefresh();
}

void MenuCommands::addEnablingPass(QObject* owner, EnablingPass pass, bool application) {
    if (!m_handlers.contains(owner))
        connect(owner, &QObject::destroyed, this, [this, owner] { forget(owner); });
    // operator[] creates an empty entry, so that a later registration by this owner does not
    // connect destroyed again.
    m_handlers[owner];
    m_passes.push_back({owner, std::move(pass), application});
    scheduleRefresh();
}

// Runs while the owner is being destroyed: the pointer serves only as a key and must not be
// dereferenced.
void MenuCommands::forget(QObject* owner) {
    m_handlers.remove(owner);
    m_applicationOwners.remove(owner);
    std::erase_if(m_passes, [owner](const Pass& pass) { return pass.owner == owner; });
}

// A handler that returns false passes the command on, and true ends the search. For "editcopy" in
// a line edit inside a panel, handlers of the edit and the panel are asked first, then the edit
// copies by itself, and the window's handler is reached only if neither took it.
bool MenuCommands::dispatch(const QString& itemName) {
    // Another window's command could store or replace the text a command's result is going into: it runs once
    // the result is in or cancelled.
    if (ResultInsertion::inProgress()) {
        // Only the name is kept, so focus and handlers are looked up afresh when the command runs.
        // True here means taken up, not yet done.
        ResultInsertion::after(this, [this, itemName] { dispatch(itemName); });
        return true;
    }
    const QString key = itemName.toLower();
    QWidget* window = QApplication::activeWindow();
    QWidget* focus = focusedControl();

    // Copies, because a handler may close its window and so drop its own entry.
    const auto run = [this, &key](QObject* owner) -> std::optional<bool> {
        const auto handlers = m_handlers.find(owner);
        if (handlers == m_handlers.end())
            return std::nullopt;
        const auto handler = handlers->find(key);
        if (handler == handlers->end())
            return std::nullopt;
        const Handler copy = *handler;
        return copy();
    };

    // Stops short of the window, whose handlers must wait until a focused text field has had its
    // turn.
    for (QWidget* control = focus; control && control != window; control = control->parentWidget()) {
        if (run(control).value_or(false))
            return true;
    }
    if (routeStandardEditing(focus, key, true))
        return true;
    if (window && run(window).value_or(false))
        return true;
    // A list of its own, so a handler may add or remove owners during the loop; run() finds
    // nothing for one that has gone.
    const QList<QObject*> applicationOwners = m_applicationOwners.keys();
    for (QObject* owner : applicationOwners) {
        if (run(owner).value_or(false))
            return true;
    }
    return false;
}

// Follows the order of dispatch() but calls no handler: a registered one counts even if it would
// return false. A change to the chain in one must be made in the other.
bool MenuCommands::isReachable(const QString& itemName) const {
    const QString key = itemName.toLower();
    const auto has = [this, &key](QObject* owner) {
        const auto handlers = m_handlers.constFind(owner);
        return handlers != m_handlers.constEnd() && handlers->contains(key);
    };
    QWidget* window = QApplication::activeWindow();
    QWidget* focus = focusedControl();
    for (QWidget* control = focus; control && control != window; control = control->parentWidget()) {
        if (has(control))
            return true;
    }
    if (routeStandardEditing(focus, key, false))
        return true;
    if (window && has(window))
        return true;
    for (auto it = m_applicationOwners.constBegin(); it != m_applicationOwners.constEnd(); ++it) {
        if (has(it.key()))
            return true;
    }
    return false;
}

bool MenuCommands::routeStandardEditing(QWidget* focus, const QString& key, bool perform) const {
    const EditCommand command = editCommand(key);
    if (command == EditCommand::None || !focus)
        return false;
    // The focus may lie in a widget inside the view, so parents are searched too; the text fields
    // below are matched on the focus widget itself.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<WebPageView*>(w))
            return perform ? runOnWebView(view, command) : command != EditCommand::Clear;
    }
    // lineEdit() is null for a combo box that is not editable, which then matches nothing below.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // A password field never gives its text away: the toolkit's Cut would only delete it.
        if (line->echoMode() != QLineEdit::Normal && (command == EditCommand::Cut || command == EditCommand::Copy))
            return false;
        // Undo, Paste, Clear and Select All still reach a field that hides its text.
        return perform ? runOnEdit(line, command) : true;
    }
    // Asked without performing, a text edit answers true whatever its selection or undo history,
    // so Copy counts as reachable even with nothing selected.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return perform ? runOnEdit(plain, command) : true;
    if (auto* rich = qobject_cast<QTextEdit*>(focus))
        return perform ? runOnEdit(rich, command) : true;
    return false;
}

void MenuCommands::refresh() {
    // Cleared first, so that a request made by a pass during this refresh is scheduled anew
    // instead of being lost.
    m_refreshPending = false;
    MainMenuBar* bar = MainMenuBar::instance();
    for (QAction* item : bar->items()) {
        if (item->isSeparator())
            continue;
        // Menus, and the toolkit's Quit, are available unless a pass says otherwise.
        const bool enabled = item->menu() || item->menuRole() == QAction::QuitRole || isReachable(item->objectName());
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
    QWidget* window = QApplication::activeWindow();
    // A copy, because a pass may register or remove passes while the loops run.
    const std::vector<Pass> passes = m_passes;
    for (const Pass& pass : passes) {
        if (pass.application)
            pass.pass();
    }
    // The active window's passes come after the application's, so their settings win where both
    // touch an item.
    for (const Pass& pass : passes) {
        if (!pass.application && pass.owner == window)
            pass.pass();
    }
    // The entries windows added name what the library holds: none shows while locked, and no submenu opens on
    // nothing that can act. An empty submenu never opens: once opened empty, the toolkit keeps showing it empty
    // after items are added.
    const ProgramServices* program = ProgramServices::instance();
    const bool locked = program && program->isLocked();
    // Hiding comes before the submenu check, which counts visible items: a submenu left with
    // hidden entries alone is then disabled.
    bar->showAddedEntries(!locked);
    bar->disableSubmenusThatCannotAct(locked);
}

// Several focus changes or registrations in a row lead to one refresh, run from the event loop
// once the current work is done.
void MenuCommands::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // A menu opened in the meantime has already refreshed and cleared the flag, which makes
        // this run needless.
        if (m_refreshPending)
            refresh();
    });
}
