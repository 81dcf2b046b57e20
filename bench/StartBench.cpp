// The program's start, as its main() runs it, up to the list shown and a key answered; then it reports when that
// was (on the monotonic clock), its CPU time and resident memory, and quits as the program does when the desktop ends
// it (SIGTERM): exit status 0 says the quit went through. bench_mainwindow starts it on the large library and on an
// empty one; the library is the one the program finds in its data folder (XDG_DATA_HOME).
//
//   bench_start [--searches]
//
// With --searches it types ten searches into the filter bar after the report and reports its memory again.
#include "FilterBarSearches.h"
#include "StartSupport.h"
#include "app/App.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "markdown/PreviewWebView.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // As main() starts the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PreviewWebView::deferEngineStart();
    QApplication application(argc, argv);
    const bool searches = QApplication::arguments().contains(QStringLiteral("--searches"));
    SingleInstance instance(SnippetsDatabase::libraryPath(App::libraryFolderName(), App::libraryFileName()));
    if (!instance.claim())
        return 1;
    App app;
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &App::quitBySignal);
    QTimer::singleShot(0, &app, [&app] { app.start({}); });
    while (!mainWindow::instanceIfOpen())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    mainWindow* window = mainWindow::instanceIfOpen();
    waitUntilListAnswersAKey(window->lEntries);
    reportReady();
    if (searches) {
        searchEach(window, tenSearchWords(*app.database));
        std::printf("searched %.1f\n", residentMegabytes());
        std::fflush(stdout);
    }
    // The figures are taken; the quit is the program's own, and must end it.
    std::raise(SIGTERM);
    return QApplication::exec();
}
