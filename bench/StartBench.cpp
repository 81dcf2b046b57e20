// The program's start, as its main() runs it, up to the list shown and a key answered; then it reports when that
// was (on the monotonic clock), its CPU time and resident memory, and quits as the program does when the desktop ends
// it (SIGTERM): exit status 0 says the quit went through. bench_mainwindow starts it on the large library and on an
// empty one; the library is the one the program finds in its data folder (XDG_DATA_HOME).
//
//   bench_start [--searches | --edit-and-kill]
//
// With --searches it types ten searches into the filter bar after the report and reports its memory again. With
// --edit-and-kill it saves an edit of one snippet once it is ready and ends by SIGKILL, as a crash would leave the
// library. VERBATIX_BENCH_KEY, when set, is the key the keychain gives for an encrypted library (no prompt).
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
#include "platform/Keychain.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// The key of an encrypted library, as the user's keychain would give it.
class GivenKey : public Keychain {
public:
    explicit GivenKey(QString key) : m_key(std::move(key)) {}
    SecretKey readPassword() override { return SecretKey(m_key); }
    Result writePassword(const SecretKey&) override { return {}; }
    Result deletePassword() override { return {}; }

private:
    QString m_key;
};
} // namespace

int main(int argc, char** argv) {
    // As main() starts the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PreviewWebView::deferEngineStart();
    QApplication application(argc, argv);
    const bool searches = QApplication::arguments().contains(QStringLiteral("--searches"));
    const bool editAndKill = QApplication::arguments().contains(QStringLiteral("--edit-and-kill"));
    SingleInstance instance(SnippetsDatabase::libraryPath(App::libraryFolderName(), App::libraryFileName()));
    if (!instance.claim())
        return 1;
    App app;
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &App::quitBySignal);
    if (const QString key = qEnvironmentVariable("VERBATIX_BENCH_KEY"); !key.isEmpty())
        app.keychain = std::make_shared<GivenKey>(key);
    QTimer::singleShot(0, &app, [&app] { app.start({}); });
    while (!mainWindow::instanceIfOpen())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    mainWindow* window = mainWindow::instanceIfOpen();
    waitUntilListAnswersAKey(window->lEntries);
    if (editAndKill) {
        SnippetsDatabase& library = *app.database;
        const QString id = library.selectValue(QStringLiteral("select max(rowid) from snippets"));
        const SnippetContent content = library.retrieveSnippetForID(id);
        if (!library.saveSnippetForID(id, content.text + QStringLiteral(" edited"), library.titleForRowID(id),
                                      content.styledText, content.tags))
            return 1;
        ::kill(::getpid(), SIGKILL);
    }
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
