#pragma once

#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/mainWindow.h"
#include "store/StoreTypes.h"
#include "support/AppFixture.h"
#include "support/ModalDriver.h"
#include "tags/SearchFilterBar.h"
#include "tags/TagColumn.h"
#include "tags/TagsEntriesListBox.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QKeyEvent;
class QMimeData;

// Answers the modal dialogs the program opens, as a user would: a question gets the button with the given
// caption, a file dialog gets the given path (or Cancel for an empty one). What each dialog showed is kept.
// The answers are met through a ModalDriver.
class DialogAnswers {
public:
    DialogAnswers();

    void button(const QString& caption) { m_answers.push_back({Kind::Button, caption}); }
    void file(const QString& path) { m_answers.push_back({Kind::File, path}); }
    // Works the modal window of this object name (the tag editor, say) as soon as it is up, as the user would.
    void act(const QString& windowName, std::function<void(QWidget*)> action) {
        m_answers.push_back({Kind::Act, windowName, std::move(action)});
    }
    void close(const QString& windowName) {
        act(windowName, [](QWidget* window) { window->close(); });
    }
    // Leaves the next question without its buttons (Escape, its close box, taking it away), as given.
    void leave(std::function<void(QWidget*)> how) { m_answers.push_back({Kind::Leave, QString(), std::move(how)}); }

    // "text / informative text" of each question.
    QStringList questions;
    // The name each file dialog suggested, and its name filters.
    QStringList suggestedNames;
    QList<QStringList> nameFilters;
    int unexpected = 0;
    bool allAnswered() const { return m_answers.empty(); }

private:
    enum class Kind { Button, File, Act, Leave };
    struct Answer {
        Kind kind;
        QString value;
        std::function<void(QWidget*)> action = {};
    };
    void answer(QWidget* modal);

    std::deque<Answer> m_answers;
    QPointer<QWidget> m_acting;
    ModalDriver m_driver;
};

// One snippet written to the library before the program starts.
struct Seed {
    QString title;
    QString text;
    QString size;
    QStringList tags;
};

// The program started on a real library holding the given snippets, with its main window in front.
class SnippetWindow : public AppFixture {
protected:
    mainWindow* open(const QList<Seed>& seeds = {}, const QList<std::pair<QString, QString>>& preferences = {});

    // The user's gestures.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void typeInEditor(const QString& text);
    // Chooses a menu item as the menu would offer it: false when it is disabled.
    bool choose(const QString& itemName);
    void clickToolbar(const QString& caption);
    // Drops a payload on the snippet list as the desktop would; false when the list refused it.
    bool dropOnList(const QMimeData* data);

    // What the window and the library hold.
    QStringList titles() const;
    SnippetContent stored(const QString& id) const;
    QString storedTitle(const QString& id) const;
    QStringList storedTitles() const;
    bool iconShowsChanges() const;

    mainWindow* w = nullptr;
    QStringList ids; // of the seeds, in order
    DialogAnswers dialogs;
};
