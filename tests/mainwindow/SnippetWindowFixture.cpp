/*
 * Drives the running program's main window from tests through simulated mouse, key and drop
 * events, and answers the modal dialogs that come up meanwhile. Answers are queued before the
 * gesture that opens a dialog and are taken from the front; a dialog without a fitting answer is
 * dismissed and counted. A test begins with open(), which fills the library and sets the window
 * pointer that the gestures and window readers use. Readers then compare what the window shows
 * with what the database holds.
 */
#include "SnippetWindowFixture.h"

#include "mainwindow/MainToolbar.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "store/SnippetsDatabase.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

DialogAnswers::DialogAnswers() {
    m_driver.ignoredNames.clear();
    m_driver.otherwise = [this](QWidget* modal) {
        answer(modal);
    };
}

void DialogAnswers::answer(QWidget* modal) {
    // A window being worked goes on by itself (a fetch, say) until it closes.
    if (modal == m_acting)
        return;
    // A copy, because the entry is popped below before its action runs. With an empty queue, a
    // captionless button stands in.
    const Answer answer = m_answers.empty() ? Answer{Kind::Button, QString()} : m_answers.front();
    if (answer.kind == Kind::Act && modal->objectName() == answer.value) {
        m_answers.pop_front();
        // Set before the action runs, so a repeated call for the same window returns at the top
        // instead of using up the next answer.
        m_acting = modal;
        answer.action(modal);
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        questions << box->text() + QStringLiteral(" / ") + box->informativeText();
        // Popped before the click, so a dialog opened by that click meets the next answer.
        if (!m_answers.empty())
            m_answers.pop_front();
        if (answer.kind == Kind::Leave) {
            answer.action(box);
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            // The caption must match exactly, including any mnemonic ampersand: "Save" does not
            // match "&Save".
            if (answer.kind == Kind::Button && button->text() == answer.value) {
                button->click();
                return;
            }
        }
        // Reached when the answer is of another kind or no button fits. The answer is used up all
        // the same.
        ++unexpected;
        box->reject();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (!m_answers.empty())
            m_answers.pop_front();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // An entry is added even without a name field, which keeps suggestedNames and nameFilters
        // in step.
        suggestedNames << (name ? name->text() : QString());
        nameFilters << dialog->nameFilters();
        // An empty path is a planned Cancel and is not counted; an answer of the wrong kind also
        // cancels, but is.
        if (answer.kind != Kind::File || answer.value.isEmpty()) {
            if (answer.kind != Kind::File)
                ++unexpected;
            dialog->reject();
            return;
        }
        dialog->selectFile(answer.value);
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still runs
        // the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    } else {
        // The queue stays untouched here, so an Act waiting for another window name survives.
        ++unexpected;
        modal->close();
    }
}

mainWindow* SnippetWindow::open(const QList<Seed>& seeds, const QList<std::pair<QString, QString>>& preferences) {
    openApp();
    SnippetsDatabase& library = *app->database;
    library.registerPreferences();
    for (const auto& [key, value] : preferences)
        EXPECT_TRUE(library.setPreferenceFor(key, value)) << key.toStdString();
    ids.clear();
    for (const Seed& seed : seeds) {
        const QString id = library.newSnippet().first;
        EXPECT_TRUE(library.saveSnippetForID(id, seed.text, seed.title, seed.size, seed.tags));
        ids << id;
    }
    w = mainWindow::instance();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    return w;
}

void SnippetWindow::clickRow(int row, Qt::KeyboardModifiers modifiers) {
    // Nothing scrolls here, so the row must already be in view for the click to land on it.
    const QRect cell = w->lEntries->visualRect(w->lEntries->entries()->index(row));
    QTest::mouseClick(w->lEntries->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void SnippetWindow::typeInEditor(const QString& text) {
    w->tSnippet->setFocus();
    w->tSnippet->moveCursor(QTextCursor::End);
    // Empty parts count: "a\n\nb" types a, Return, Return, b.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(w->tSnippet, Qt::Key_Return);
        QTest::keyClicks(w->tSnippet, lines[i]);
    }
}

bool SnippetWindow::choose(const QString& itemName) {
    QAction* item = MainMenuBar::instance()->item(itemName);
    EXPECT_NE(item, nullptr) << itemName.toStdString();
    // The user comes back to the main window (after a dialog, say) before opening its menus.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // The application's idea of the active window can trail the window's own.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == w; }));
    }
    // What the menu does when it opens.
    MenuCommands::instance()->refresh();
    // EXPECT_NE does not stop the test, so null is checked again. The enabled state is read only
    // after refresh().
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

void SnippetWindow::clickToolbar(const QString& caption) {
    for (QAction* item : w->VerbatixToolBar->items()) {
        if (item->text() == caption) {
            QTest::mouseClick(w->VerbatixToolBar->widgetForAction(item), Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no toolbar item " << caption.toStdString();
}

bool SnippetWindow::dropOnList(const QMimeData* data) {
    QWidget* target = w->lEntries->viewport();
    const QPoint where(10, 10);
    QDragEnterEvent enter(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // As in a real drag, a target that refuses the enter never gets the drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    // The list takes the drop once the drag has ended.
    QCoreApplication::processEvents();
    return dropped.isAccepted();
}

QStringList SnippetWindow::titles() const {
    QStringList list;
    const SnippetListModel* entries = w->lEntries->entries();
    for (int row = 0; row < entries->rowCount(); ++row)
        list << entries->titleAt(row);
    return list;
}

SnippetContent SnippetWindow::stored(const QString& id) const {
    return app->database->retrieveSnippetForID(id);
}

QString SnippetWindow::storedTitle(const QString& id) const {
    return app->database->titleForRowID(id);
}

QStringList SnippetWindow::storedTitles() const {
    QStringList list;
    for (const auto& entry : app->database->retrieveAllRecords())
        list << entry.second;
    return list;
}

bool SnippetWindow::iconShowsChanges() const {
    // Cache keys identify shared image data, not pixels: an identical picture loaded separately
    // would compare unequal.
    return QApplication::windowIcon().cacheKey() == Pictures::VerbatixB1024().cacheKey();
}
