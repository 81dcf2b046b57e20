// Times a search typed into the main window's filter bar on a large library, from Return in the search field to
// the first paint of the refilled snippet list (pending edits settled, the library asked, the list refilled, its
// first snippet loaded into the editor), against the library's query alone with the same arguments.
//
//   bench_searchbar --library /tmp/verbatix-bench/library-100000.sql
//
// Each figure is the fastest of three trials after a warm-up. The inputs come from the library itself: a word of a
// title, a tag, and the empty text, which lists every snippet.
#include "BenchSupport.h"
#include "app/App.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"
#include "tags/SearchFilterBar.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Search {
    QString name;
    QString text;
    QString scope;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Anything else the program writes goes to a private data folder.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("library"), QStringLiteral("Library file to measure."), QStringLiteral("file")});
    parser.process(application);
    const QString library = QFileInfo(parser.value(QStringLiteral("library"))).absoluteFilePath();
    if (!QFileInfo::exists(library)) {
        std::fprintf(stderr, "bench_searchbar: give --library FILE\n");
        return 2;
    }

    App app;
    app.quitApplication = [] {
    };
    app.database = std::make_unique<SnippetsDatabase>(library);
    SnippetsDatabase& db = *app.database;
    if (!db.isConnected()) {
        std::fprintf(stderr, "bench_searchbar: %s: %s\n", qPrintable(library), qPrintable(db.errorMessage()));
        return 1;
    }
    const QString word =
        db.selectValue(QStringLiteral("select title from snippets where rowid=777")).section(QLatin1Char(' '), 0, 0);
    const QString tag = db.selectValue(QStringLiteral("select tag from tags where rowid=42"));

    mainWindow* window = mainWindow::instance();
    window->showfilter(true);
    QCoreApplication::processEvents();
    SearchFilterBar* bar = window->rFilter;

    const Search searches[] = {
        {QStringLiteral("word \"%1\", every scope").arg(word), word, QStringLiteral("All")},
        {QStringLiteral("tag \"%1\"").arg(tag), tag, QStringLiteral("Tag")},
        {QStringLiteral("no text: every snippet"), QString(), QStringLiteral("All")},
    };
    std::printf("%-40s %8s %10s %12s %8s\n", "search typed into the bar", "rows", "window ms", "query ms", "ratio");
    for (const Search& search : searches) {
        window->pmFilterMode->setCurrentIndex(window->pmFilterMode->findText(search.scope));
        window->tSearch->setText(search.text);
        QCoreApplication::processEvents();

        const auto fromReturn = [&] {
            PaintWatch watch;
            window->lEntries->viewport()->installEventFilter(&watch);
            QElapsedTimer timer;
            timer.start();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(window->tSearch, &down);
            while (!watch.painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double elapsed = timer.nsecsElapsed() / 1e6;
            window->lEntries->viewport()->removeEventFilter(&watch);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(window->tSearch, &up);
            return elapsed;
        };
        const double inWindow = fastestReported(3, fromReturn);
        const int rows = window->lEntries->entries()->rowCount();

        const FilterControls controls = bar->controls();
        qsizetype queried = 0;
        const double query = fastestReported(3, [&] {
            QElapsedTimer timer;
            timer.start();
            queried = db.searchSnippetsForText(controls.searchText.trimmed(), controls.scope, controls.selectedDate,
                                               controls.sortField, controls.descending)
                          .size();
            return timer.nsecsElapsed() / 1e6;
        });
        if (queried != rows) {
            std::fprintf(stderr, "bench_searchbar: the list shows %d rows, the query gives %lld\n", rows,
                         static_cast<long long>(queried));
            return 1;
        }
        std::printf("%-40s %8d %10.1f %12.1f %8.2f\n", qPrintable(search.name), rows, inWindow, query,
                    query > 0 ? inWindow / query : 0.0);
        std::fflush(stdout);
    }

    // The library keeps the view it had.
    window->showfilter(false);
    app.closingForLock = true; // closing here must not end the program
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
