#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

// Our windows that wait for an answer: dialogs, questions, prompts, messages. What would change what such a
// window acts on (a handed-over file becoming the shown snippet) waits here until the last one has closed and the
// code that opened it has had it back.
class ModalWindows : public QObject {
    Q_OBJECT
public:
    // Watches the program's windows for the life of the object; there is one at a time.
    ModalWindows();
    ~ModalWindows() override;

    // A modal window of ours is open, or one has closed but the code that ran its loop is still to go on.
    static bool holding();
    // Runs action at once when nothing holds, else from the event loop once nothing does (never when context is
    // gone by then). A context waits with one action: a later one takes the place of the earlier.
    static void after(QObject* context, std::function<void()> action);
    // The loop level an open modal window was shown from; otherwise when it is not known as one.
    static int shownFrom(const QObject* window, int otherwise);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closed(QObject* window);
    void check();

    // The loop level at which each open modal window was shown.
    QHash<QObject*, int> m_shownAt;
    // A window that ran a loop of its own closed: its opener goes on once the loop is back at this level.
    int m_returnLevel = INT_MAX;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
    QTimer m_check;
};
