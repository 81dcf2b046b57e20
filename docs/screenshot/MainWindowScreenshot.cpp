// Makes docs/main-window.png: the program started on a fresh library that holds a few snippets, the
// filter bar shown with a search typed into it, the main window grabbed as the user sees it.
// Run through scripts/screenshot, which gives it a private home folder and an X display.
#include "app/App.h"
#include "app/ProgramIdentity.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "tags/SearchFilterBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

struct Sample {
    const char* title;
    const char* text;
    QStringList tags;
};

const Sample samples[] = {
    {"Meeting notes template",
     "# Meeting notes\n\n__Date:__ {date}\n__Attendees:__ $1\n\n## Agenda\n\n- Review of last week\n- $2\n\n"
     "## Decisions\n\n1. $3\n\n## Follow-ups\n\n- Who does what, by when\n",
     {"work", "templates"}},
    {"Polite reminder",
     "Hi $1,\n\nJust a friendly reminder about $2. Let me know if anything is unclear.\n\nThanks!",
     {"mail", "work"}},
    {"Release checklist",
     "## Release {date}\n\n1. Bump the version\n2. Update the release notes\n3. Tag and push\n4. Announce it",
     {"work", "checklists"}},
    {"Find large files", "find . -type f -size +100M -exec ls -lh {} \\;", {"shell"}},
    {"Weekly status", "### Done\n\n- $1\n\n### Next\n\n- $2\n\n### Blocked\n\n- Nothing\n", {"work", "templates"}},
    {"Pasta for two", "200 g spaghetti, 2 cloves of garlic, olive oil, chilli, parsley.", {"recipes"}},
};

// Keeps the event loop turning for at least the given time; a plain sleep would leave paints,
// timers and queued calls undelivered. The 20 bounds one pass, so the clock is looked at again
// soon even when events keep coming.
void settle(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads this attribute when the application object is made, so it has to come first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ProgramIdentity::apply();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }

    // Declared after the application object and so destroyed before it: ~App() still uses qApp.
    App app;
    // Replaces the real quit set by App's constructor. It is in place before Event_Open(), which
    // can call it after a wrong password; main() alone decides the exit status.
    app.quitApplication = [] {
    };
    app.Event_Open();
    SnippetsDatabase* library = app.database.get();
    // Event_Open() returns normally even when the library cannot be read, so the connection is
    // checked here.
    if (!library || !library->isConnected()) {
        std::fprintf(stderr, "the library could not be opened: %s\n",
                     library ? qPrintable(library->errorMessage()) : "");
        return 1;
    }
    library->registerPreferences();
    library->setPreferenceFor(QStringLiteral("filter"), QStringLiteral("1"));
    for (const Sample& sample : samples) {
        const QString id = library->newSnippet().first;
        library->saveSnippetForID(id, QString::fromUtf8(sample.text), QString::fromUtf8(sample.title),
                                  QStringLiteral("12"), sample.tags);
    }

    // First use of the window, after the preference and the samples are stored.
    mainWindow* window = mainWindow::instance();
    window->resize(960, 540);
    window->show();
    window->activateWindow();
    settle(500);
    window->tSearch->setFocus();
    // Four of the six samples carry the tag "work"; the other two have the word nowhere.
    window->tSearch->setText(QStringLiteral("work"));
    window->bSearch->click();
    settle(1000);

    // The result is held until the window has closed, so a failed save takes the same way down as
    // a good one.
    const bool saved = window->grab().save(arguments.at(1));
    window->close();
    settle(100);
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
