// Times the store's everyday operations on a large library and, on the same file, the same SQL run by the sqlcipher
// command-line shell, and prints each pair with its ratio (store time / shell time).
//
//   bench_store --library /tmp/verbatix-bench/library-100000.sql [--sqlcipher /usr/bin/sqlcipher]
//               [--encrypted library-100000-encrypted.sql --key KEY]
//
// Both sides get a warm-up run first, keep their page cache between runs (the store its own, the shell 20,000 pages)
// and report the fastest of three trials. The shell's time per run is (time of 1 + R runs - time of 1 run) / R, so
// starting the shell and opening the file do not count. Last, the searches as the window runs them (title, date,
// both, tag, text) on the plain and the encrypted library: medians of seven, each beside the shell's.
#include "platform/RecordSet.h"
#include "store/SnippetSearchWorker.h"
#include "store/SnippetsDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct Operation {
    QString name;
    std::function<void()> store;
    QString sql; // the statements of one run, as the store issues them, with the values written in
    int runs;
};

QString literal(const QString& value) {
    QString quoted = value;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The fastest of three trials of `runs` runs, after a warm-up run; the shell is measured the same way.
double storeMilliseconds(const Operation& operation) {
    operation.store();
    double fastest = 1e300;
    for (int trial = 0; trial < 3; ++trial) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < operation.runs; ++i)
            operation.store();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6 / operation.runs);
    }
    return fastest;
}

class Shell {
public:
    Shell(QString program, QString library, QString key = {})
        : m_program(std::move(program)), m_library(std::move(library)), m_key(std::move(key)) {}

    double milliseconds(const Operation& operation) {
        const double once = best(operation, 1);
        const double all = best(operation, 1 + operation.runs);
        return std::max(0.0, all - once) / operation.runs;
    }

private:
    // The fastest of three sessions, each running the statements `times` times.
    double best(const Operation& operation, int times) {
        QString script = QStringLiteral("PRAGMA cache_size = 20000;\n.output /dev/null\n");
        if (!m_key.isEmpty())
            // The library is in SQLCipher 3 format, which a 4.x shell must be told after the key.
            script.prepend(QStringLiteral("PRAGMA key = %1;\nPRAGMA cipher_compatibility = 3;\n").arg(literal(m_key)));
        for (int i = 0; i < times; ++i)
            script += operation.sql;
        double fastest = 1e300;
        for (int trial = 0; trial < 3; ++trial) {
            QProcess shell;
            QElapsedTimer timer;
            timer.start();
            shell.start(m_program, {m_library});
            shell.write(script.toUtf8());
            shell.closeWriteChannel();
            shell.waitForFinished(-1);
            const double ms = timer.nsecsElapsed() / 1e6;
            const QByteArray errors = shell.readAllStandardError();
            if (shell.exitCode() != 0 || !errors.isEmpty()) {
                std::fprintf(stderr, "sqlcipher failed on %s: %s\n", qPrintable(operation.name), errors.constData());
                std::exit(1);
            }
            fastest = std::min(fastest, ms);
        }
        return fastest;
    }

    QString m_program;
    QString m_library;
    QString m_key;
};

// The median of seven timed runs after a warm-up run, in milliseconds: the machine may be busy with other work.
double medianMilliseconds(const std::function<void()>& work) {
    work();
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A search as the window asks it and the SQL the store runs for it, with the values written in.
struct WindowSearch {
    QString name;
    SearchRequest request;
    QString sql;
};

// Each search on the search worker's connection (as the window runs it: the connection stays open between searches)
// on the plain library and, when there is one, the encrypted one, each beside the sqlcipher shell's run of the same
// SQL.
void reportWindowSearches(const QString& library, const QString& encrypted, const QString& key,
                          const QString& sqlcipher, const QList<WindowSearch>& searches) {
    std::printf("\n%-34s %10s %10s %12s %12s   (medians of 7)\n", "search as the window runs it", "plain ms",
                "shell ms", "encrypted ms", "shell ms");
    SnippetsDatabase plain(library);
    std::optional<SnippetsDatabase> locked;
    if (!encrypted.isEmpty()) {
        locked.emplace(encrypted);
        locked->setEncryptionKey(key);
        if (!locked->connect()) {
            std::fprintf(stderr, "bench_store: %s: %s\n", qPrintable(encrypted), qPrintable(locked->errorMessage()));
            std::exit(1);
        }
    }
    SnippetSearchWorker worker;
    const auto onWorker = [&worker](SnippetsDatabase& db, const SearchRequest& r) {
        return medianMilliseconds([&] {
            worker.start(db, r);
            if (!worker.waitForAnswer(3600 * 1000))
                std::fprintf(stderr, "bench_store: no answer\n");
        });
    };
    Shell plainShell(sqlcipher, library);
    Shell keyedShell(sqlcipher, encrypted, key);
    for (const WindowSearch& search : searches) {
        const Operation operation{search.name, {}, search.sql, 5};
        const double plainMs = onWorker(plain, search.request);
        const double plainShellMs = plainShell.milliseconds(operation);
        double lockedMs = 0;
        double lockedShellMs = 0;
        if (locked) {
            lockedMs = onWorker(*locked, search.request);
            lockedShellMs = keyedShell.milliseconds(operation);
        }
        std::printf("%-34s %10.1f %10.1f %12.1f %12.1f\n", qPrintable(search.name), plainMs, plainShellMs, lockedMs,
                    lockedShellMs);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("library"), QStringLiteral("Library file to measure."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("sqlcipher"), QStringLiteral("The sqlcipher shell."), QStringLiteral("program"),
                      QStandardPaths::findExecutable(QStringLiteral("sqlcipher"))});
    parser.addOption(
        {QStringLiteral("encrypted"), QStringLiteral("The same library, encrypted."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("The encrypted library's key."), QStringLiteral("key")});
    parser.process(app);
    const QString library = QFileInfo(parser.value(QStringLiteral("library"))).absoluteFilePath();
    const QString sqlcipher = parser.value(QStringLiteral("sqlcipher"));
    if (!QFileInfo::exists(library) || sqlcipher.isEmpty()) {
        std::fprintf(stderr, "bench_store: give --library FILE (and have sqlcipher on the PATH)\n");
        return 2;
    }

    SnippetsDatabase db(library);
    if (!db.isConnected()) {
        std::fprintf(stderr, "bench_store: %s\n", qPrintable(db.errorMessage()));
        return 1;
    }
    std::printf("engine: SQLCipher %s, SQLite %s\n",
                qPrintable(db.selectValue(QStringLiteral("PRAGMA cipher_version"))),
                qPrintable(db.selectValue(QStringLiteral("select sqlite_version()"))));
    const QString snippets = db.selectValue(QStringLiteral("select count(*) from snippets"));
    std::printf("library %s: %s snippets, %s tags, %s links, %.0f MB\n", qPrintable(library), qPrintable(snippets),
                qPrintable(db.selectValue(QStringLiteral("select count(*) from tags"))),
                qPrintable(db.selectValue(QStringLiteral("select count(*) from tagsforsnippet"))),
                QFileInfo(library).size() / 1048576.0);

    // Inputs taken from the library itself, so any generated library will do.
    const QString someID = QString::number(snippets.toLongLong() / 2);
    const QString word =
        db.selectValue(QStringLiteral("select title from snippets where rowid=777")).section(' ', 0, 0);
    const QString tag = db.selectValue(QStringLiteral("select tag from tags where rowid=42"));
    const int year = QDate::currentDate().year() - 2;
    const QString lower = QStringLiteral("%1-01-01 00:00:00").arg(year);
    const QString upper = QStringLiteral("%1-12-31 23:59:59").arg(year);
    QStringList saveTags;
    for (const auto& row : db.retrieveAllTags().mid(100, 20))
        saveTags.append(row.first);
    const QString saveText = db.retrieveSnippetForID(someID).text.left(4096);
    const QString saveID = db.newSnippet().first; // saved into and removed again at the end

    const QString select = QStringLiteral("select rowid, title from snippets where modificationdate between ");
    const QString tagged = QStringLiteral(
        "rowid in (select snippetid from tagsforsnippet where tagid in (select rowid from tags where tag like ");
    QString saveSQL = QStringLiteral("BEGIN TRANSACTION;\n") +
                      QStringLiteral("update snippets set snippet=%1, title='Saved', styledtext='12', "
                                     "modificationdate='2024-01-01 00:00:00' where rowid=%2;\n")
                          .arg(literal(saveText), literal(saveID)) +
                      QStringLiteral("delete from tagsforsnippet where snippetid=%1;\n").arg(literal(saveID));
    for (const QString& text : saveTags) {
        saveSQL += QStringLiteral("select rowid from tags where tag=%1;\n").arg(literal(text));
        saveSQL +=
            QStringLiteral("insert into tagsforsnippet(snippetid, tagid) values(%1, %2);\n")
                .arg(literal(saveID),
                     literal(db.selectValue(QStringLiteral("select rowid from tags where tag=%1").arg(literal(text)))));
    }
    saveSQL += QStringLiteral("COMMIT TRANSACTION;\n");

    const Operation operations[] = {
        {QStringLiteral("retrieveAllRecords"), [&] { db.retrieveAllRecords(); },
         QStringLiteral("select rowid, title from snippets order by rowid;\n"), 5},
        {QStringLiteral("text search \"%1\"").arg(word),
         [&] {
             db.searchSnippetsForText(word, QStringLiteral("Text"), QStringLiteral("Any Date"), QStringLiteral("Title"),
                                      false);
         },
         select + QStringLiteral("'1997-01-01' and '9999-12-31' and snippet like %1 order by title asc;\n")
                      .arg(literal(QLatin1Char('%') + word + QLatin1Char('%'))),
         3},
        {QStringLiteral("tag search \"%1\"").arg(tag),
         [&] {
             db.searchSnippetsForText(tag, QStringLiteral("Tag"), QStringLiteral("Any Date"), QStringLiteral("Title"),
                                      false);
         },
         select + QStringLiteral("'1997-01-01' and '9999-12-31' and ") + tagged + literal(tag) +
             QStringLiteral(")) order by title asc;\n"),
         10},
        {QStringLiteral("date-range search %1").arg(year),
         [&] {
             db.searchSnippetsForText({}, QStringLiteral("All"), lower + QLatin1Char('#') + upper,
                                      QStringLiteral("Modification Date"), true);
         },
         select + literal(lower) + QStringLiteral(" and ") + literal(upper) +
             QStringLiteral(" order by modificationdate desc;\n"),
         10},
        {QStringLiteral("retrieveSnippetForID"), [&] { db.retrieveSnippetForID(someID); },
         QStringLiteral("select snippet, styledtext from snippets where rowid=%1;\n"
                        "select tag from tags where rowid in (select tagid from tagsforsnippet where snippetid=%1) "
                        "order by rowid;\n")
             .arg(literal(someID)),
         30},
        {QStringLiteral("saveSnippetForID, 20 tags"),
         [&] {
             if (!db.saveSnippetForID(saveID, saveText, QStringLiteral("Saved"), QStringLiteral("12"), saveTags))
                 std::fprintf(stderr, "save failed: %s\n", qPrintable(db.errorMessage()));
         },
         saveSQL, 20},
    };

    std::printf("%-34s %12s %14s %8s\n", "operation", "store ms", "sqlcipher ms", "ratio");
    Shell shell(sqlcipher, library);
    for (const Operation& operation : operations) {
        const double store = storeMilliseconds(operation);
        const double reference = shell.milliseconds(operation);
        std::printf("%-34s %12.2f %14.2f %8.2f\n", qPrintable(operation.name), store, reference,
                    reference > 0 ? store / reference : 0.0);
        std::fflush(stdout);
    }
    // The searches as the window asks them: on the search worker's own connection, against the store's query.
    SnippetSearchWorker worker;
    const SearchRequest requests[] = {
        {word, QStringLiteral("Text"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
        {word, QStringLiteral("All"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
        {tag, QStringLiteral("Tag"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
    };
    std::printf("\n%-34s %12s %14s %8s\n", "search on the worker", "worker ms", "store ms", "ratio");
    for (const SearchRequest& r : requests) {
        const auto byWorker = [&] {
            worker.start(db, r);
            worker.waitForAnswer(3600 * 1000);
        };
        const auto byStore = [&] {
            db.searchSnippetsForText(r.text, r.scope, r.dateRange, r.sortField, r.descending);
        };
        const double onWorker = storeMilliseconds({QString(), byWorker, QString(), 3});
        const double onStore = storeMilliseconds({QString(), byStore, QString(), 3});
        std::printf("%-34s %12.2f %14.2f %8.2f\n",
                    qPrintable(QStringLiteral("%1 \"%2\"").arg(r.scope.toLower(), r.text)), onWorker, onStore,
                    onStore > 0 ? onWorker / onStore : 0.0);
        std::fflush(stdout);
    }

    db.removeEntryWithID(saveID);

    // Title, date ("Last Year") and both, then tag and text, as the window words them, with the store's SQL.
    const QDate today = QDate::currentDate();
    const QString yearStart = QDate(today.addDays(-1).year(), 1, 1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    const QString yearEnd = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd 23:59:00"));
    const QString byDates = QStringLiteral("select rowid, title from snippets indexed by snippets_modificationdate "
                                           "where modificationdate between ");
    const QString contained = literal(QLatin1Char('%') + word + QLatin1Char('%'));
    const QString anyDate = QStringLiteral("'1997-01-01' and '9999-12-31'");
    const QString lastYear = literal(yearStart) + QStringLiteral(" and ") + literal(yearEnd);
    const QList<WindowSearch> searches = {
        {QStringLiteral("title \"%1\"").arg(word),
         {word, QStringLiteral("Title"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
         byDates + anyDate + QStringLiteral(" and title like %1 order by title asc, rowid;\n").arg(contained)},
        {QStringLiteral("date, Last Year"),
         {QString(), QStringLiteral("All"), QStringLiteral("Last Year"), QStringLiteral("Modification Date"), true},
         byDates + lastYear + QStringLiteral(" order by modificationdate desc, rowid;\n")},
        {QStringLiteral("title \"%1\", Last Year").arg(word),
         {word, QStringLiteral("Title"), QStringLiteral("Last Year"), QStringLiteral("Title"), false},
         byDates + lastYear + QStringLiteral(" and title like %1 order by title asc, rowid;\n").arg(contained)},
        {QStringLiteral("tag \"%1\"").arg(tag),
         {tag, QStringLiteral("Tag"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
         QStringLiteral("select rowid, title from snippets indexed by snippets_rowid where modificationdate between ") +
             anyDate + QStringLiteral(" and ") + tagged + literal(tag) +
             QStringLiteral(")) order by title asc, rowid;\n")},
        {QStringLiteral("text \"%1\"").arg(word),
         {word, QStringLiteral("Text"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
         QStringLiteral("select rowid, title from snippets not indexed where modificationdate between ") + anyDate +
             QStringLiteral(" and snippet like %1 order by title asc, rowid;\n").arg(contained)},
    };
    reportWindowSearches(library, parser.value(QStringLiteral("encrypted")), parser.value(QStringLiteral("key")),
                         sqlcipher, searches);
    return 0;
}
