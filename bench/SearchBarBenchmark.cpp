// Times a search typed into the main window's filter bar on a large library, from Return in the search field to
// the first paint of the refilled snippet list (pending edits settled, the library asked, the list refilled, its
// first snippet loaded into the editor), against the library's query alone with the same arguments. Beside it, the
// longest the window went without turning its event loop meanwhile, against an idle event loop over the same time.
//
//   bench_searchbar --library /tmp/verbatix-bench/library-100000.sql [--sqlcipher /usr/bin/sqlcipher]
//
// Each figure is the fastest of three trials after a warm-up. The inputs come from the library itself: a word of a
// title, a tag, and the empty text, which lists every snippet. Then: patterns that make SQLite's LIKE backtrack, over
// a few 20 KB snippets, against the store's query and the sqlcipher shell (stopped after a minute); and a search
// started or Escape pressed while a full scan runs, against the same newer search alone.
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
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Search {
    QString name;
    QString text;
    QString scope;
};

// The longest time between two turns of the event loop while it lives, in milliseconds.
class StallWatch {
public:
    StallWatch() {
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_last = 0;
        m_tick.start();
    }
    double longest() {
        note();
        return m_longest / 1e6;
    }

private:
    void note() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Timing {
    double milliseconds = 0;
    double stall = 0;
};

void key(QWidget* target, Qt::Key code, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}

// From Return in the field to the first paint of the list after it was refilled, and the longest stall meanwhile.
Timing searchInWindow(mainWindow* window, const std::function<void()>& before = {}) {
    bool refilled = false;
    const auto connection = QObject::connect(window->lEntries->entries(), &QAbstractItemModel::modelReset,
                                             [&refilled] { refilled = true; });
    PaintWatch watch;
    StallWatch stalls;
    QElapsedTimer timer;
    if (before)
        before();
    refilled = false; // by what ran before, in a program that searched on the window's thread
    timer.start();
    key(window->tSearch, Qt::Key_Return, QStringLiteral("\r"));
    while (!refilled)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window->lEntries->viewport()->installEventFilter(&watch);
    window->lEntries->viewport()->update();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const Timing timing{timer.nsecsElapsed() / 1e6, stalls.longest()};
    window->lEntries->viewport()->removeEventFilter(&watch);
    QObject::disconnect(connection);
    return timing;
}

Timing fastest(int trials, const std::function<Timing()>& run) {
    run();
    Timing best{1e300, 1e300};
    for (int trial = 0; trial < trials; ++trial) {
        const Timing t = run();
        best.milliseconds = std::min(best.milliseconds, t.milliseconds);
        best.stall = std::min(best.stall, t.stall);
    }
    return best;
}

// The longest stall of an idle event loop over the given time.
double idleStall(double milliseconds) {
    StallWatch stalls;
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() / 1e6 < std::max(milliseconds, 20.0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return stalls.longest();
}

// The shell's time for one statement, or a negative number when it ran past the limit.
double shellMilliseconds(const QString& sqlcipher, const QString& library, const QString& sql, int limit) {
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(sqlcipher, {library});
    shell.write((QStringLiteral(".output /dev/null\n") + sql + QStringLiteral(";\n")).toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(limit)) {
        shell.kill();
        shell.waitForFinished(-1);
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

QString literal(const QString& value) {
    QString quoted = value;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

void setSearch(mainWindow* window, const QString& scope, const QString& text) {
    window->pmFilterMode->setCurrentIndex(window->pmFilterMode->findText(scope));
    window->tSearch->setText(text);
    QCoreApplication::processEvents();
}

void closeWindow(App& app, mainWindow* window) {
    window->showfilter(false); // the library keeps the view it had
    app.closingForLock = true; // closing here must not end the program
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.closingForLock = false;
}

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
    parser.addOption({QStringLiteral("sqlcipher"), QStringLiteral("The sqlcipher shell."), QStringLiteral("program"),
                      QStandardPaths::findExecutable(QStringLiteral("sqlcipher"))});
    parser.process(application);
    const QString library = QFileInfo(parser.value(QStringLiteral("library"))).absoluteFilePath();
    const QString sqlcipher = parser.value(QStringLiteral("sqlcipher"));
    if (!QFileInfo::exists(library) || sqlcipher.isEmpty()) {
        std::fprintf(stderr, "bench_searchbar: give --library FILE (and have sqlcipher on the PATH)\n");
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
    // Some 20 KB texts of the library's own words, for the patterns that backtrack.
    QStringList longTexts;
    for (int id = 1000; longTexts.size() < 3; id += 1000) {
        QString text;
        for (int next = id; text.size() < 20000; ++next)
            text += db.retrieveSnippetForID(QString::number(next)).text + QLatin1Char('\n');
        longTexts << text.left(20000);
    }

    mainWindow* window = mainWindow::instance();
    window->showfilter(true);
    QCoreApplication::processEvents();
    SearchFilterBar* bar = window->rFilter;

    const Search searches[] = {
        {QStringLiteral("word \"%1\", every scope").arg(word), word, QStringLiteral("All")},
        {QStringLiteral("tag \"%1\"").arg(tag), tag, QStringLiteral("Tag")},
        {QStringLiteral("no text: every snippet"), QString(), QStringLiteral("All")},
    };
    std::printf("%-40s %8s %10s %10s %8s %10s %10s\n", "search typed into the bar", "rows", "window ms", "query ms",
                "ratio", "stall ms", "idle ms");
    for (const Search& search : searches) {
        setSearch(window, search.scope, search.text);
        const Timing inWindow = fastest(3, [&] { return searchInWindow(window); });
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
        std::printf("%-40s %8d %10.1f %10.1f %8.2f %10.1f %10.1f\n", qPrintable(search.name), rows,
                    inWindow.milliseconds, query, query > 0 ? inWindow.milliseconds / query : 0.0, inWindow.stall,
                    idleStall(inWindow.milliseconds));
        std::fflush(stdout);
    }

    // A search started while a full scan runs (a word no snippet holds), or Escape and then the search: time to the
    // newer answer against that search alone.
    {
        const QString absent = QStringLiteral("zqxjkvq");
        setSearch(window, QStringLiteral("Tag"), tag);
        const Timing alone = fastest(3, [&] { return searchInWindow(window); });
        const struct {
            const char* name;
            bool escape;
        } cases[] = {{"newer search during a full scan", false}, {"Escape, then a search, during a scan", true}};
        for (const auto& c : cases) {
            const Timing during = fastest(3, [&] {
                setSearch(window, QStringLiteral("All"), absent);
                return searchInWindow(window, [&] {
                    key(window->tSearch, Qt::Key_Return, QStringLiteral("\r"));
                    QElapsedTimer running;
                    running.start();
                    while (running.elapsed() < 100)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    if (c.escape)
                        key(window->tSearch, Qt::Key_Escape, QString());
                    window->pmFilterMode->blockSignals(true);
                    window->pmFilterMode->setCurrentIndex(window->pmFilterMode->findText(QStringLiteral("Tag")));
                    window->pmFilterMode->blockSignals(false);
                    window->tSearch->setText(tag);
                });
            });
            std::printf("%-40s %8d %10.1f %10.1f %8.2f %10.1f %10.1f\n", c.name,
                        window->lEntries->entries()->rowCount(), during.milliseconds, alone.milliseconds,
                        during.milliseconds / alone.milliseconds, during.stall, idleStall(during.milliseconds));
            std::fflush(stdout);
        }
    }
    closeWindow(app, window);

    // The patterns that backtrack, on a small library of long snippets.
    QTemporaryDir folder;
    const QString small = folder.filePath(QStringLiteral("long.sql"));
    {
        SnippetsDatabase make(folder.path(), QStringLiteral("long.sql"));
        Q_UNUSED(make);
    }
    app.database = std::make_unique<SnippetsDatabase>(small);
    SnippetsDatabase& longDb = *app.database;
    for (const QString& text : longTexts) {
        const QString id = longDb.newSnippet().first;
        longDb.saveSnippetForID(id, text, QStringLiteral("long"), QStringLiteral("12"), {});
    }
    window = mainWindow::instance();
    window->showfilter(true);
    QCoreApplication::processEvents();
    std::printf("\n%-40s %8s %10s %10s %10s %12s %10s\n", "pattern over 3 snippets of 20 KB", "rows", "window ms",
                "stall ms", "query ms", "sqlcipher ms", "idle ms");
    for (const QString& pattern : {QStringLiteral("e%e%zq"), QStringLiteral(" % % %zq")}) {
        setSearch(window, QStringLiteral("Text"), pattern);
        const Timing inWindow = searchInWindow(window);
        const QString sql = QStringLiteral("select rowid, title from snippets where modificationdate between "
                                           "'1997-01-01' and '9999-12-31' and snippet like %1 order by date asc")
                                .arg(literal(QLatin1Char('%') + pattern + QLatin1Char('%')));
        // The store's own query backtracks as the shell does; it is timed only where the shell finishes soon.
        const double shell = shellMilliseconds(sqlcipher, small, sql, 60000);
        double query = -1;
        if (shell >= 0 && shell < 30000) {
            QElapsedTimer timer;
            timer.start();
            longDb.searchSnippetsForText(pattern, QStringLiteral("Text"), QStringLiteral("Any Date"),
                                         QStringLiteral("Creation Date"), false);
            query = timer.nsecsElapsed() / 1e6;
        }
        const auto figure = [](double ms) {
            return ms < 0 ? QStringLiteral("> 60000") : QString::number(ms, 'f', 1);
        };
        std::printf("%-40s %8d %10.1f %10.1f %10s %12s %10.1f\n",
                    qPrintable(QLatin1Char('"') + pattern + QLatin1Char('"')), window->lEntries->entries()->rowCount(),
                    inWindow.milliseconds, inWindow.stall, qPrintable(query < 0 ? QStringLiteral("-") : figure(query)),
                    qPrintable(figure(shell)), idleStall(inWindow.milliseconds));
        std::fflush(stdout);
    }
    closeWindow(app, window);
    return 0;
}
