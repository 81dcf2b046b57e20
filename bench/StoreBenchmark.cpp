// Times the store's everyday operations on a large library and, on the same file, the same SQL run by the sqlcipher
// command-line shell, and prints each pair with its ratio (store time / shell time).
//
//   bench_store --library /tmp/verbatix-bench/library-100000.sql [--sqlcipher /usr/bin/sqlcipher]
//
// Both sides get a warm-up run first, keep their page cache (20,000 pages) between runs and report the fastest of
// three trials. The shell's time per run is (time of 1 + R runs - time of 1 run) / R, so starting the shell and
// opening the file do not count.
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
    Shell(QString program, QString library) : m_program(std::move(program)), m_library(std::move(library)) {}

    double milliseconds(const Operation& operation) {
        const double once = best(operation, 1);
        const double all = best(operation, 1 + operation.runs);
        return std::max(0.0, all - once) / operation.runs;
    }

private:
    // The fastest of three sessions, each running the statements `times` times.
    double best(const Operation& operation, int times) {
        QString script = QStringLiteral("PRAGMA cache_size = 20000;\n.output /dev/null\n");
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
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("library"), QStringLiteral("Library file to measure."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("sqlcipher"), QStringLiteral("The sqlcipher shell."), QStringLiteral("program"),
                      QStandardPaths::findExecutable(QStringLiteral("sqlcipher"))});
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
    return 0;
}
