#include "app/App.h"
#include "app/CommandLine.h"
#include "app/ProgramIdentity.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "markdown/PreviewWebView.h"
#include "platform/CoreDumps.h"
#include "platform/SQLiteEngine.h"
#include "store/SnippetsDatabase.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // First of all: a crash must never write the key or decrypted snippets to disk.
    if (!CoreDumps::disable())
        std::fputs("Verbatix could not turn core dumps off.\n", stderr);
    // Whatever started the program may have left SIGCHLD ignored: the kernel would then reap our children itself,
    // and every tool we run (the converters, the shell, the hand-over's helper) would seem to have failed.
    ::signal(SIGCHLD, SIG_DFL);
    // Answered before anything else starts: no display, no library.
    const CommandLine command = CommandLine::parse(argc, argv);
    if (command.request != CommandLine::Request::Start)
        return command.answer();
    // The web preview shares its GL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine and its GL context start with the first preview shown.
    PreviewWebView::deferEngineStart();
    // Qt sees none of the arguments: each one is a file, even one that looks like a Qt option.
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    ProgramIdentity::apply();

    // Library files are only ever read by the engine whose formats the program was built and tested with.
    if (const QString mismatch = SQLiteEngine::mismatch(); !mismatch.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(mismatch));
        UserMessage::show(mismatch + QStringLiteral("\n\nVerbatix will quit now."));
        return 1;
    }

    // Files named on the command line are documents handed to the program.
    QStringList documents;
    for (const QString& file : command.files)
        documents << QFileInfo(file).absoluteFilePath();

    // A second program on the same library would show stale lists and could undo the first one's
    // changes: a later start hands its documents to the running program and ends.
    SingleInstance instance(SnippetsDatabase::libraryPath(App::libraryFolderName(), App::libraryFileName()));
    if (!instance.claim()) {
        if (instance.handOver(documents))
            return 0;
        // Started from the desktop, nobody reads standard error: the window tells why the files did not open.
        const QString refusal = instance.refusal();
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        UserMessage::show(refusal);
        return 1;
    }

    App app;
    QObject::connect(&instance, &SingleInstance::documentsReceived, &app, &App::receiveDocuments);
    // Ended by the desktop, the service manager or the terminal: as Quit, pending edits stored without asking.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &App::quitBySignal);
    QTimer::singleShot(0, &app, [&app, documents] { app.start(documents); });
    return QApplication::exec();
}
