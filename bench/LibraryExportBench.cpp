// Times the text and JSON exports of a whole library against the sqlcipher shell selecting the same
// rows into /dev/null, and reports each one's peak memory. Every run is a child process of its own,
// so each peak is that run's alone.
//
//   bench_library_exports LIBRARY...                 measure each library
//   bench_library_exports --export text|json LIBRARY TARGET [CACHE_PAGES]   (one export; used by the above)
//
// The store's connection keeps a page cache of 20,000 pages (312 MB with 16 KB pages), which any full read fills;
// each export is run once more with a small cache to show the memory the export itself needs.
#include "platform/SQLiteDatabase.h"
#include "store/SnippetsDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The rows both exports read, in the same order.
const char* const snippetQuery = "select rowid, title, snippet, styledtext, date, modificationdate from snippets "
                                 "order by rowid";
const char* const tagQuery = "select tagsforsnippet.snippetid, tags.rowid, tags.tag from tagsforsnippet join tags "
                             "on tags.rowid = tagsforsnippet.tagid order by tagsforsnippet.snippetid, tags.rowid";
constexpr int rounds = 3;

struct Run {
    double seconds = 0;
    double peakMB = 0;
    bool ok = false;
};

// Runs a program with its output sent to a file; the time from start to end and the child's peak RSS.
Run spawn(const std::vector<QByteArray>& arguments, const QByteArray& outputFile) {
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

Run best(const std::vector<Run>& runs) {
    Run result = runs.front();
    for (const Run& run : runs) {
        result.ok = result.ok && run.ok;
        result.seconds = std::min(result.seconds, run.seconds);
        result.peakMB = std::max(result.peakMB, run.peakMB);
    }
    return result;
}

int exportOnce(const QString& format, const QString& library, const QString& target, const QString& cachePages) {
    SnippetsDatabase db(library);
    if (!cachePages.isEmpty())
        db.sqlExecute(QStringLiteral("PRAGMA cache_size = %1").arg(cachePages.toInt()));
    const bool ok = format == QLatin1String("json") ? db.exportAsJSON(target) : db.exportAllAsText(target);
    // What the connection's page cache holds at the end: configured per connection, filled by any full read.
    int cacheUsed = 0, highWater = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &cacheUsed, &highWater, 0);
    std::printf("%d\n", cacheUsed);
    return ok ? 0 : 1;
}

int measure(const QString& library, const QByteArray& self) {
    SQLiteDatabase db;
    db.setDatabaseFile(library);
    if (!db.connect()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(library), qPrintable(db.errorMessage()));
        return 1;
    }
    const QString snippets = db.selectValue(QStringLiteral("select count(*) from snippets"));
    const QString links = db.selectValue(QStringLiteral("select count(*) from tagsforsnippet"));
    const double largestMB =
        db.selectValue(QStringLiteral("select max(length(cast(snippet as blob))) from snippets")).toDouble() /
        1048576.0;
    db.close();

    QTemporaryDir work;
    const QByteArray shellOutput = QFile::encodeName(work.filePath(QStringLiteral("shell.out")));
    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (sqlcipher.isEmpty()) {
        std::fprintf(stderr, "sqlcipher shell not found\n");
        return 1;
    }
    std::vector<Run> shell, text, json;
    std::vector<qint64> cacheBytes;
    qint64 textSize = 0, jsonSize = 0;
    for (int round = 0; round <= rounds; ++round) {
        // Round 0 warms the file cache and is not counted.
        const Run s = spawn({QFile::encodeName(sqlcipher), "-batch", QFile::encodeName(library),
                             QByteArray(snippetQuery) + ";" + tagQuery + ";"},
                            "/dev/null");
        for (const char* format : {"text", "json"}) {
            const QString target = work.filePath(QStringLiteral("export.") + QLatin1String(format));
            const QByteArray report = QFile::encodeName(work.filePath(QStringLiteral("report")));
            const Run e =
                spawn({self, "--export", format, QFile::encodeName(library), QFile::encodeName(target)}, report);
            QFile reportFile(QString::fromLocal8Bit(report));
            if (reportFile.open(QIODevice::ReadOnly))
                cacheBytes.push_back(reportFile.readAll().trimmed().toLongLong());
            if (round > 0)
                (qstrcmp(format, "json") == 0 ? json : text).push_back(e);
            (qstrcmp(format, "json") == 0 ? jsonSize : textSize) = QFileInfo(target).size();
            QFile::remove(target);
        }
        if (round > 0)
            shell.push_back(s);
    }
    const Run baseline = best(shell);
    double smallCacheMB[2] = {};
    for (int i = 0; i < 2; ++i) {
        const char* format = i == 0 ? "text" : "json";
        const QString target = work.filePath(QStringLiteral("export.small"));
        const Run e = spawn({self, "--export", format, QFile::encodeName(library), QFile::encodeName(target), "100"},
                            "/dev/null");
        smallCacheMB[i] = e.ok ? e.peakMB : -1;
        QFile::remove(target);
    }
    const double cacheMB = double(*std::max_element(cacheBytes.begin(), cacheBytes.end())) / 1048576.0;
    std::printf("%s: %s snippets, %s tag links, file %.0f MB, largest snippet %.2f MB\n", qPrintable(library),
                qPrintable(snippets), qPrintable(links), double(QFileInfo(library).size()) / 1048576.0, largestMB);
    std::printf("  %-34s %7.2f s          peak RSS %7.1f MB%s\n", "sqlcipher shell select > /dev/null",
                baseline.seconds, baseline.peakMB, baseline.ok ? "" : "  (FAILED)");
    const struct {
        const char* name;
        Run run;
        qint64 size;
    } results[] = {{"exportAllAsText", best(text), textSize}, {"exportAsJSON", best(json), jsonSize}};
    for (const auto& r : results) {
        std::printf("  %-34s %7.2f s  x%5.2f  peak RSS %7.1f MB (page cache %.1f MB; %.1f MB with a 100-page "
                    "cache)  output %.0f MB%s\n",
                    r.name, r.run.seconds, r.run.seconds / baseline.seconds, r.run.peakMB, cacheMB,
                    smallCacheMB[&r - results], double(r.size) / 1048576.0, r.run.ok ? "" : "  (FAILED)");
    }
    return baseline.ok && results[0].run.ok && results[1].run.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if ((arguments.size() == 5 || arguments.size() == 6) && arguments[1] == QLatin1String("--export"))
        return exportOnce(arguments[2], arguments[3], arguments[4], arguments.value(5));
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < arguments.size(); ++i)
        failures += measure(arguments[i], QFile::encodeName(QCoreApplication::applicationFilePath()));
    return failures == 0 ? 0 : 1;
}
