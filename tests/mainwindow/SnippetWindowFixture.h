#pragma once

#include "mainwindow/mainWindow.h"
#include "store/StoreTypes.h"
#include "support/AppFixture.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>

class QKeyEvent;
class QMimeData;

// Answers the modal dialogs the program opens, as a user would: a question gets the button with the given
// caption, a file dialog gets the given path (or Cancel for an empty one). What each dialog showed is kept.
class DialogAnswers : public QObject {
public:
    DialogAnswers();

    void button(const QString& caption) { m_answers.push_back({Kind::Button, caption}); }
    void file(const QString& path) { m_answers.push_back({Kind::File, path}); }

    // "text / informative text" of each question.
    QStringList questions;
    // The name each file dialog suggested, and its name filters.
    QStringList suggestedNames;
    QList<QStringList> nameFilters;
    int unexpected = 0;
    bool allAnswered() const { return m_answers.empty(); }

private:
    enum class Kind { Button, File };
    struct Answer {
        Kind kind;
        QString value;
    };
    void poll();

    std::deque<Answer> m_answers;
    QTimer m_poll;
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
