#include "app/App.h"
#include "app/ProgramIdentity.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "markdown/PreviewWebView.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    // The web preview shares its GL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine and its GL context start with the first preview shown.
    PreviewWebView::deferEngineStart();
    QApplication application(argc, argv);
    ProgramIdentity::apply();

    // Files named on the command line are documents handed to the program.
    QStringList documents;
    for (const QString& argument : QApplication::arguments().mid(1))
        documents << QFileInfo(argument).absoluteFilePath();

    // A second program on the same library would show stale lists and could undo the first one's
    // changes: a later start hands its documents to the running program and ends.
    SingleInstance instance(SnippetsDatabase::libraryPath(App::libraryFolderName(), App::libraryFileName()));
    if (!instance.claim()) {
        if (instance.handOver(documents))
            return 0;
        std::fputs("Verbatix is already running for this library, but it did not answer.\n", stderr);
        return 1;
    }

    App app;
    QObject::connect(&instance, &SingleInstance::documentsReceived, &app, &App::receiveDocuments);
    // Ended by the desktop, the service manager or the terminal: as Quit, pending edits saved first.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &App::requestQuit);
    QTimer::singleShot(0, &app, [&app, documents] { app.start(documents); });
    return QApplication::exec();
}
