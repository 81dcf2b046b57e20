/*
 * Sends real key events to text fields in three windows and checks that editing keys edit instead
 * of running commands. One table of keys, built from Qt's standard bindings plus an X11 list, is
 * played into each usable field. An event filter counts what reaches the field, while menu actions
 * and window shortcuts write what they ran into one shared list, which is cleared before each key.
 * The last two tests check the reverse: shortcuts that must still work from a list or from the
 * snippet editor.
 */
#include "expansion/wExpandTextEditor.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/mainWindow.h"
#include "shell/wShell.h"
#include "support/AppFixture.h"
#include "support/ModalDriver.h"
#include "support/X11EditingKeys.h"
#include "tags/TagsEntriesListBox.h"
#include "texttools/wFindReplace.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Standard keys that name commands rather than editing; every other standard key edits, moves or
// selects in a text field.
const QSet<QKeySequence::StandardKey> commandKeys = {
    QKeySequence::UnknownKey,  QKeySequence::HelpContents, QKeySequence::WhatsThis,    QKeySequence::Open,
    QKeySequence::Close,       QKeySequence::Save,         QKeySequence::New,          QKeySequence::Back,
    QKeySequence::Forward,     QKeySequence::Refresh,      QKeySequence::ZoomIn,       QKeySequence::ZoomOut,
    QKeySequence::Print,       QKeySequence::AddTab,       QKeySequence::NextChild,    QKeySequence::PreviousChild,
    QKeySequence::Find,        QKeySequence::FindNext,     QKeySequence::FindPrevious, QKeySequence::Replace,
    QKeySequence::Bold,        QKeySequence::Italic,       QKeySequence::Underline,    QKeySequence::SaveAs,
    QKeySequence::Preferences, QKeySequence::Quit,         QKeySequence::FullScreen,   QKeySequence::Cancel,
};

// One key press to send, with a label that appears in failure messages.
struct EditingKey {
    QString name;
    QKeyCombination combination;
};

// Builds the table by walking the StandardKey enum through its meta-object, so a standard key
// missing from commandKeys is tested without being listed here. On a platform that binds Copy to
// Ctrl+C, that binding becomes the entry "Copy Ctrl+C". A standard key without bindings adds
// nothing.
QList<EditingKey> editingKeys() {
    QList<EditingKey> keys;
    const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int i = 0; i < standard.keyCount(); ++i) {
        const auto key = static_cast<QKeySequence::StandardKey>(standard.value(i));
        if (commandKeys.contains(key))
            continue;
        for (const QKeySequence& binding : QKeySequence::keyBindings(key)) {
            // A sequence of several chords cannot be sent as one key click, so only single-chord
            // bindings are kept.
            if (binding.count() == 1)
                keys.append({QString::fromLatin1(standard.key(i)) + QLatin1Char(' ') + binding.toString(), binding[0]});
        }
    }
    // keyBindings() answers for the platform the test runs on, so the X11 keys are added from
    // their own table. These skip the commandKeys check, and a combination may occur twice, which
    // only tests it again.
    for (const SchemeKey& key : x11EditingKeys())
        keys.append({QString::fromLatin1(standard.valueToKey(key.standard)) + QStringLiteral(" (X11) ") +
                         QKeySequence(key.combination).toString(),
                     key.combination});
    return keys;
}

bool isTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Counts the presses of one key that reach the field itself.
class PressWatch : public QObject {
public:
    // Qt drops the filter when the watch is destroyed, so a watch made per key press counts that
    // press alone.
    PressWatch(QWidget* field, QKeyCombination combination) : m_combination(combination) {
        field->installEventFilter(this);
    }
    int presses = 0;

protected:
    // Returning false lets the field handle the event as usual. A key taken by a shortcut never
    // arrives as a KeyPress, so the count stays at 0.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* press = static_cast<QKeyEvent*>(event);
            // QTest also sends presses for the modifiers themselves; for Ctrl+C, the press of Ctrl
            // must not count.
            if (press->keyCombination() == m_combination)
                ++presses;
        }
        return false;
    }

private:
    QKeyCombination m_combination;
};

class EditingKeys : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        startApp();
        // Whatever a key might open is dismissed, so no modal loop holds the test.
        m_dismiss = std::make_unique<ModalDriver>();
        m_dismiss->ignoredNames.clear();
        m_dismiss->otherwise = [](QWidget* modal) {
            // The expander editor has no Cancel: its OK closes it.
            if (auto* editor = qobject_cast<wExpandTextEditor*>(modal))
                editor->bOK->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        };
        // The items are read once, so the application has to be started first. An action's
        // shortcut also ends in triggered(), so keys and clicks are recorded alike, by object
        // name.
        for (QAction* item : MainMenuBar::instance()->items())
            QObject::connect(item, &QAction::triggered, &m_recorder, [this, item] { commands << item->objectName(); });
    }
    void TearDown() override {
        m_dismiss.reset();
        AppFixture::TearDown();
    }

    // Shortcuts that are not menu items are recorded by their key text. Call this once per window:
    // a second call connects again and each activation would be listed twice.
    void watchShortcutsOf(QWidget* window) {
        for (QShortcut* shortcut : window->findChildren<QShortcut*>())
            QObject::connect(shortcut, &QShortcut::activated, &m_recorder,
                             [this, shortcut] { commands << shortcut->key().toString(); });
    }

    // Every editing key, sent to every text field of the window: the field gets it and no command runs.
    void sendEveryEditingKey(QWidget* window, const char* windowName) {
        window->show();
        window->raise();
        window->activateWindow();
        // A failed ASSERT leaves only this helper; the calling test goes on, so its cleanup still
        // runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << windowName;
        watchShortcutsOf(window);
        int fields = 0;
        for (QWidget* field : window->findChildren<QWidget*>()) {
            if (!isTextField(field) || !field->isVisible() || !field->isEnabled() ||
                field->focusPolicy() == Qt::NoFocus)
                continue;
            ++fields;
            for (const EditingKey& key : editingKeys()) {
                // The key before may have opened something that took the activation, and a field
                // has focus only in the active window. For the same reason focus is set anew for
                // each key.
                if (!window->isActiveWindow()) {
                    window->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                }
                field->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 5000))
                    << windowName << " " << field->metaObject()->className();
                // Items are enabled as the menus would show them now.
                MenuCommands::instance()->refresh();
                PressWatch watch(field, key.combination);
                // Cleared last before the click, so commands run during setup or by the previous
                // key are not blamed on this one.
                commands.clear();
                QTest::keyClick(field, key.combination.key(), key.combination.keyboardModifiers());
                const std::string where = std::string(windowName) + " " + field->metaObject()->className() + " " +
                                          field->objectName().toStdString() + ": " + key.name.toStdString();
                EXPECT_EQ(watch.presses, 1) << where;
                EXPECT_EQ(commands, QStringList()) << where;
            }
        }
        // Without this, a window whose fields were all skipped would pass without testing
        // anything.
        EXPECT_GT(fields, 0) << windowName << " has text fields";
    }

    // Declared before m_recorder and so destroyed after it: the connections that append here are
    // cut while the list still exists.
    QStringList commands;

private:
    QObject m_recorder;
    std::unique_ptr<ModalDriver> m_dismiss;
};

TEST_F(EditingKeys, GoToTheFocusedFieldOfTheMainWindowNotToACommand) {
    mainWindow* window = mainWindow::instance();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A snippet to edit, and the filter bar in view.
    MenuCommands::instance()->refresh();
    MainMenuBar::instance()->item(QStringLiteral("FileNewSnippet"))->trigger();
    // Creating a snippet changes what the menus allow, so the items are refreshed again before the
    // next one is triggered.
    MenuCommands::instance()->refresh();
    MainMenuBar::instance()->item(QStringLiteral("ViewShowFilter"))->trigger();
    window->tSnippet->setPlainText(QStringLiteral("one two three"));
    sendEveryEditingKey(window, "main window");
}

TEST_F(EditingKeys, GoToTheFocusedFieldOfTheShellWindowNotToACommand) {
    // Closing the window deletes it, so it must live on the heap and must not be deleted here as
    // well.
    auto* shell = new wShell;
    shell->setAttribute(Qt::WA_DeleteOnClose);
    sendEveryEditingKey(shell, "shell window");
}

TEST_F(EditingKeys, GoToTheFocusedFieldOfTheFindWindowNotToACommand) {
    mainWindow* window = mainWindow::instance();
    window->tSnippet->setPlainText(QStringLiteral("one two three"));
    QPointer<wFindReplace> holder;
    wFindReplace* find = wFindReplace::searchAndReplace(holder, window->tSnippet);
    ASSERT_NE(find, nullptr);
    sendEveryEditingKey(find, "find window");
    // QPointer turns null if the window has already been destroyed, and deleting null does
    // nothing.
    delete holder.data();
}

// Ctrl+Backspace commonly deletes a word in a text field, so whether it deletes a snippet has to
// depend on the focus.
TEST_F(EditingKeys, DeleteSnippetKeyActsOnlyInTheSnippetList) {
    mainWindow* window = mainWindow::instance();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    MenuCommands::instance()->refresh();
    MainMenuBar::instance()->item(QStringLiteral("FileNewSnippet"))->trigger();
    QWidget* tagList = window->findChild<TagsEntriesListBox*>();
    ASSERT_NE(tagList, nullptr);
    const struct {
        QWidget* focus;
        // The deleting case comes last, so the new snippet still exists while the tag list is
        // tried.
        bool deletes;
    } cases[] = {{tagList, false}, {window->lEntries, true}};
    for (const auto& [focus, deletes] : cases) {
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([focus] { return focus->hasFocus(); }, 5000)) << focus->objectName().toStdString();
        MenuCommands::instance()->refresh();
        commands.clear();
        QTest::keyClick(focus, Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(commands.contains(QStringLiteral("FileDeleteSnippet")), deletes) << focus->objectName().toStdString();
    }
}

TEST_F(EditingKeys, DuplicateAndTheExpanderEditorAnswerTheirKeysFromTheEditor) {
    mainWindow* window = mainWindow::instance();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    MenuCommands::instance()->refresh();
    MainMenuBar::instance()->item(QStringLiteral("FileNewSnippet"))->trigger();
    const struct {
        const char* item;
        QKeyCombination key;
    } cases[] = {
        {"FileDuplicate", Qt::CTRL | Qt::SHIFT | Qt::Key_D},
        {"ViewTextExpansionEditor", Qt::CTRL | Qt::ALT | Qt::Key_E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(MainMenuBar::instance()->item(QString::fromLatin1(c.item))->shortcut(), QKeySequence(c.key));
        // The previous command may have opened a window, so activation is restored before the
        // editor is focused.
        if (!window->isActiveWindow()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        window->tSnippet->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->tSnippet->hasFocus(); }, 5000));
        MenuCommands::instance()->refresh();
        commands.clear();
        QTest::keyClick(window->tSnippet, c.key.key(), c.key.keyboardModifiers());
        // Comparing the whole list demands that the command ran exactly once and that no other ran
        // with it.
        EXPECT_EQ(commands, QStringList(QString::fromLatin1(c.item)));
    }
}

} // namespace
