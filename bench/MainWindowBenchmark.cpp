// Times the main window on a large library against the same program on an empty one, and the time per selection
// change while arrowing down through 1,000 rows against loading the same snippets into a bare editor.
//
//   bench_mainwindow --library /tmp/verbatix-bench/library-100000.sql
//
// Before all, the program's start as a new process (bench_start, as main() starts it), up to the list shown and a key
// answered, in wall and CPU time, and its resident memory then and after ten searches: on the library against an
// empty one, against the goals for that start, and on the empty one against a bare Qt window with a list
// (bench_bare_window): medians of nine starts, each quit as a signal quits the program.
// VERBATIX_BENCH_STARTS_ONLY=1 stops after those.
// Opening runs from asking for the window to the first paint of its snippet list: preferences, the whole list,
// the first snippet in the editor, the Expand menu: the fastest of three trials after a warm-up. The per-row figures
// are the faster of two passes over the same rows.
// The window stores its frame and view preferences in the library, as it does on every start.
// First of all, resident memory: the window open on the library, then after ten searches typed into its filter bar,
// against the window open on an empty library.
#include "BenchSupport.h"
#include "FilterBarSearches.h"
#include "app/App.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void closeMainWindow(App& app) {
    if (mainWindow* window = mainWindow::instanceIfOpen()) {
        app.closingForLock = true; // closing here must not end the program
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.closingForLock = false;
    }
}

// Milliseconds from asking for the window to the first paint of its list.
double openToFirstPaint(App& app) {
    QElapsedTimer timer;
    timer.start();
    mainWindow* window = mainWindow::instance();
    PaintWatch watch;
    window->lEntries->viewport()->installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    window->lEntries->viewport()->removeEventFilter(&watch);
    closeMainWindow(app);
    return elapsed;
}

void useLibrary(App& app, const QString& file) {
    closeMainWindow(app);
    app.database = std::make_unique<SnippetsDatabase>(file);
    if (!app.database->isConnected()) {
        std::fprintf(stderr, "bench_mainwindow: %s: %s\n", qPrintable(file), qPrintable(app.database->errorMessage()));
        std::exit(1);
    }
}

// One start of a program that reports with reportReady(): wall time from asking for the process to its report, its
// CPU time and memory then, and its memory after ten searches when it was asked for them.
struct Start {
    double wall = 0;
    double cpu = 0;
    double memory = 0;
    double searched = 0;
};

Start startOnce(const QString& program, const QString& dataHome, bool searches) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double asked = monotonicMilliseconds();
    child.start(program, searches ? QStringList{QStringLiteral("--searches")} : QStringList{});
    // A start that reported quits at once (bench_start ends itself as SIGTERM ends the program).
    if (!child.waitForFinished(60000)) {
        std::fprintf(stderr, "bench_mainwindow: %s did not end\n", qPrintable(program));
        child.kill();
        std::exit(1);
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_mainwindow: %s did not quit cleanly (exit %d)\n", qPrintable(program),
                     child.exitCode());
        std::exit(1);
    }
    Start start;
    bool ready = false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "ready" && words.size() == 4) {
            start = {words[1].toDouble() - asked, words[2].toDouble(), words[3].toDouble(), 0};
            ready = true;
        } else if (words.value(0) == "searched" && words.size() == 2) {
            start.searched = words[1].toDouble();
        }
    }
    if (!ready) {
        std::fprintf(stderr, "bench_mainwindow: %s did not report\n", qPrintable(program));
        std::exit(1);
    }
    return start;
}

// Medians of repeated starts: the machine may be busy with other work, and a median shrugs off a slow run.
Start medianOf(const std::vector<Start>& starts) {
    std::vector<double> wall, cpu, memory, searched;
    for (const Start& start : starts) {
        wall.push_back(start.wall);
        cpu.push_back(start.cpu);
        memory.push_back(start.memory);
        searched.push_back(start.searched);
    }
    return {median(wall), median(cpu), median(memory), median(searched)};
}

Start medianStart(const QString& program, const QString& dataHome, int runs, bool searches = false) {
    std::vector<double> wall, cpu, memory, searched;
    startOnce(program, dataHome, false); // the files into the system's cache
    for (int run = 0; run < runs; ++run) {
        const Start start = startOnce(program, dataHome, searches);
        wall.push_back(start.wall);
        cpu.push_back(start.cpu);
        memory.push_back(start.memory);
        searched.push_back(start.searched);
    }
    return {median(wall), median(cpu), median(memory), median(searched)};
}

// A data folder in which the program finds the library as its own.
QString dataHomeWith(const QTemporaryDir& home, const QString& library) {
    const QString folder = home.filePath(App::libraryFolderName());
    QDir().mkpath(folder);
    QFile::link(library, QDir(folder).filePath(App::libraryFileName()));
    return home.path();
}

// What a start on the large library may cost beyond one on an empty library: CPU as a ratio, memory in MB.
constexpr double startCpuGoal = 1.6;
constexpr double startMemoryGoal = 20;

void reportStarts(const QString& library) {
    const QString programs = QCoreApplication::applicationDirPath();
    const QString program = programs + QStringLiteral("/bench_start");
    QTemporaryDir largeHome, emptyHome, emptyLibrary;
    SnippetsDatabase(emptyLibrary.path(), QStringLiteral("Snippets.sql")).close();
    dataHomeWith(largeHome, library);
    dataHomeWith(emptyHome, emptyLibrary.filePath(QStringLiteral("Snippets.sql")));
    const int runs = 9;
    // Each start on the library right after one on the empty library, so that both meet the same load on the
    // machine; the ratio is the median of each pair's.
    startOnce(program, largeHome.path(), false); // the files into the system's cache
    startOnce(program, emptyHome.path(), false);
    std::vector<Start> larges, empties;
    std::vector<double> cpuRatios;
    for (int run = 0; run < runs; ++run) {
        empties.push_back(startOnce(program, emptyHome.path(), false));
        larges.push_back(startOnce(program, largeHome.path(), false));
        cpuRatios.push_back(larges.back().cpu / empties.back().cpu);
    }
    const Start large = medianOf(larges);
    const Start empty = medianOf(empties);
    const Start bare = medianStart(programs + QStringLiteral("/bench_bare_window"), emptyHome.path(), runs);
    const Start largeSearched = medianStart(program, largeHome.path(), 3, true);
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("medians of %d starts, each a new process quit by SIGTERM, on the library and the empty one in turn (CPU "
                "ratio: median of the pairs'; ten searches: of 3); load %.1f\n",
                runs, load[0]);
    const double cpuRatio = median(cpuRatios);
    const double growth = large.memory - empty.memory;
    std::printf("%-44s %8.0f ms wall %6.0f ms CPU   empty library %6.0f ms wall %6.0f ms CPU   ratio %4.1f / %4.2f"
                "   CPU goal %.1f: %s\n",
                "start to list shown and a key answered", large.wall, large.cpu, empty.wall, empty.cpu,
                large.wall / empty.wall, cpuRatio, startCpuGoal, cpuRatio <= startCpuGoal ? "met" : "MISSED");
    std::printf("%-44s %8.1f MB   after ten searches %6.0f MB   empty library %6.1f MB   (+%.1f / +%.0f MB)"
                "   goal +%.0f MB: %s\n",
                "resident memory after that start", large.memory, largeSearched.searched, empty.memory, growth,
                largeSearched.searched - empty.memory, startMemoryGoal, growth <= startMemoryGoal ? "met" : "MISSED");
    std::printf("%-44s %8.0f ms wall %6.0f ms CPU %5.0f MB   bare Qt window with a list %6.0f ms wall %6.0f ms CPU "
                "%5.0f MB   ratio %4.1f / %4.1f / %4.1f\n",
                "start on an empty library", empty.wall, empty.cpu, empty.memory, bare.wall, bare.cpu, bare.memory,
                empty.wall / bare.wall, empty.cpu / bare.cpu, empty.memory / bare.memory);
    std::fflush(stdout);
}

// The window open and painted, its list filled.
mainWindow* openWindow() {
    mainWindow* window = mainWindow::instance();
    PaintWatch watch;
    window->lEntries->viewport()->installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window->lEntries->viewport()->removeEventFilter(&watch);
    return window;
}

void press(QWidget* target, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The empty library and anything else the program writes go to a private data folder.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("library"), QStringLiteral("Library file to measure."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Rows to arrow through."), QStringLiteral("count"),
                      QStringLiteral("1000")});
    parser.process(application);
    const QString library = QFileInfo(parser.value(QStringLiteral("library"))).absoluteFilePath();
    const int rows = parser.value(QStringLiteral("rows")).toInt();
    if (!QFileInfo::exists(library) || rows <= 0) {
        std::fprintf(stderr, "bench_mainwindow: give --library FILE\n");
        return 2;
    }

    reportStarts(library);
    if (qEnvironmentVariableIsSet("VERBATIX_BENCH_STARTS_ONLY"))
        return 0;

    App app;
    app.quitApplication = [] {
    };
    const QString empty = SnippetsDatabase::libraryPath(QStringLiteral("empty"), QStringLiteral("Snippets.sql"));
    SnippetsDatabase(QStringLiteral("empty"), QStringLiteral("Snippets.sql")).close();

    {
        useLibrary(app, empty);
        openWindow();
        const double bareMemory = residentMegabytes();
        closeMainWindow(app);
        useLibrary(app, library);
        mainWindow* window = openWindow();
        const double opened = residentMegabytes();
        searchEach(window, tenSearchWords(*app.database));
        const double searched = residentMegabytes();
        closeMainWindow(app);
        std::printf("%-44s %10.0f MB   after ten searches %6.0f MB   empty library %6.0f MB\n",
                    "resident memory, window open", opened, searched, bareMemory);
        std::fflush(stdout);
    }

    useLibrary(app, library);
    const int snippets = int(app.database->retrieveAllRecords().size());
    const double large = fastestReported(3, [&app] { return openToFirstPaint(app); });
    useLibrary(app, empty);
    const double bare = fastestReported(3, [&app] { return openToFirstPaint(app); });
    std::printf("%-44s %10.1f ms   empty library %8.1f ms   ratio %6.1f\n",
                qPrintable(QStringLiteral("open to first paint, %1 snippets").arg(snippets)), large, bare,
                large / bare);

    // Arrowing: each Down selects the next row, settles nothing (no edits) and loads its snippet.
    useLibrary(app, library);
    mainWindow* window = mainWindow::instance();
    SnippetEntriesListBox* list = window->lEntries;
    list->setFocus();
    QStringList ids;
    for (int row = 0; row <= rows; ++row)
        ids << list->entries()->idAt(row);
    const auto arrow = [&] {
        list->selectRow(0);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rows; ++i) {
            press(list, Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        return timer.nsecsElapsed() / 1e6 / rows;
    };
    // A thousand loads warm the library's pages by themselves; the second pass then reads them warm.
    const double perRow = fastestReported(2, arrow, false);
    if (list->ListIndex() != rows || window->currentSnippetID != ids[rows]) {
        std::fprintf(stderr, "bench_mainwindow: arrowing ended on row %d\n", list->ListIndex());
        return 1;
    }

    // The same snippets read and shown in a bare editor of the same size.
    QPlainTextEdit editor;
    editor.resize(window->tSnippet->size());
    editor.show();
    SnippetsDatabase& db = *app.database;
    const auto bareLoads = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= rows; ++i) {
            editor.setPlainText(db.retrieveSnippetForID(ids[i]).text);
            QCoreApplication::processEvents();
        }
        return timer.nsecsElapsed() / 1e6 / rows;
    };
    const double perLoad = fastestReported(2, bareLoads, false);
    std::printf("%-44s %10.3f ms   bare load     %8.3f ms   ratio %6.1f\n",
                qPrintable(QStringLiteral("selection change, arrowing %1 rows").arg(rows)), perRow, perLoad,
                perRow / perLoad);
    closeMainWindow(app);
    return 0;
}
