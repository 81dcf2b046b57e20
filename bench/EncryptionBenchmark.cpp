// Times encrypting, decrypting and backing up a large library against `cp` of the same file, on private copies
// (the library given is only read), and prints each with its ratio (time / cp time).
//
//   bench_encryption --library /tmp/verbatix-bench/library-100000.sql
//
// The copies live in a temporary folder beside the library, so every file operation stays on one file system.
// For reference, the sqlcipher shell's own export of the plain copy into an encrypted file is timed as well: the
// floor for an export, without the check, the swap and the reopening. The plain backup as the window runs it (steps
// of about 40 ms between turns of the event loop) is set beside the shell's .backup of the same file: medians of three.
// Last, the longest stall of the program's event loop while it encrypts and decrypts, as the window runs them
// (behind the progress sheet) against running them straight on the window's thread, and an idle loop.
#include "BenchSupport.h"
#include "platform/SQLiteBackup.h"
#include "platform/SQLiteBackupInterface.h"
#include "platform/SQLiteDatabase.h"
#include "prefs/LibraryRewriteProgress.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString benchKey = QStringLiteral("bench key");

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_encryption: %s\n", qPrintable(what));
    std::exit(1);
}

double milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
}

void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    run(QStringLiteral("cp"), {from, to});
}

// Opened as the store opens a library.
void open(SQLiteDatabase& db, const QString& path, const QString& key = {}) {
    db.setDatabaseFile(path);
    db.setEncryptionKey(key);
    if (!db.connect() || !db.setMultiUser(true) ||
        !db.sqlExecute(QStringLiteral("PRAGMA cache_size = -%1").arg(SnippetsDatabase::pageCacheKibibytes)))
        fail(db.errorMessage());
}

// A backup of the source into the target: all steps at once (budget < 0), or from the event loop as the window runs
// it, the longest stall of the loop meanwhile in *stall.
double backUp(SQLiteDatabase& source, const QString& target, int budget, int* steps, double* stall = nullptr) {
    struct Counter : SQLiteBackupInterface {
        int steps = 0;
        void progress(double, bool&) override { ++steps; }
        void complete() override {}
        void error(int) override {}
    } counter;
    QFile::remove(target);
    SQLiteBackup backup(source, target, &counter);
    StallMeter meter;
    const double ms = milliseconds([&] {
        if (budget < 0) {
            backup.run();
            return;
        }
        QEventLoop loop;
        if (!backup.start(budget))
            return;
        meter.start();
        while (backup.state() == SQLiteBackup::State::Running)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    });
    if (stall)
        *stall = meter.stop();
    if (backup.state() != SQLiteBackup::State::Completed)
        fail(QStringLiteral("backup: ") + backup.errorMessage());
    *steps = counter.steps;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("library"), QStringLiteral("The library to copy from."), QStringLiteral("file")});
    parser.process(app);
    const QString library = parser.value(QStringLiteral("library"));
    if (library.isEmpty() || !QFileInfo::exists(library))
        fail(QStringLiteral("give --library FILE"));

    QTemporaryDir work(QFileInfo(library).absolutePath() + QStringLiteral("/encryption-bench-XXXXXX"));
    if (!work.isValid())
        fail(QStringLiteral("no working folder beside the library"));
    const QString plain = work.filePath(QStringLiteral("plain.sql"));
    const QString copy = work.filePath(QStringLiteral("copy.sql"));

    // cp, the fastest of three, after one run that brings the library into the page cache.
    copyFile(library, copy);
    double cp = 1e300;
    for (int i = 0; i < 3; ++i)
        cp = std::min(cp, milliseconds([&] { copyFile(library, copy); }));
    std::printf("library %s: %.0f MB; cp %.0f ms\n", qPrintable(library), QFileInfo(library).size() / 1e6, cp);
    std::printf("%-44s %10s %8s\n", "operation", "ms", "/ cp");
    auto report = [cp](const char* name, double ms) {
        std::printf("%-44s %10.0f %8.2f\n", name, ms, ms / cp);
        std::fflush(stdout);
    };

    copyFile(library, plain);
    const QString shellCopy = work.filePath(QStringLiteral("shell-export.sql"));
    report("sqlcipher shell export into a keyed file", milliseconds([&] {
               run(QStringLiteral("sqlcipher"), {plain},
                   QStringLiteral("ATTACH DATABASE '%1' AS enc KEY '%2';\nSELECT sqlcipher_export('enc');\n"
                                  "DETACH DATABASE enc;\n")
                       .arg(shellCopy, benchKey)
                       .toUtf8());
           }));
    QFile::remove(shellCopy);

    int steps = 0;
    {
        SQLiteDatabase db;
        open(db, plain);
        report("backup, plain, all steps at once", backUp(db, work.filePath(QStringLiteral("b1")), -1, &steps));
        // As the window runs it, against the sqlcipher shell's .backup of the same file: medians of three.
        std::vector<double> windowRuns, shellRuns;
        double backupStall = 0;
        for (int i = 0; i < 3; ++i) {
            windowRuns.push_back(backUp(db, work.filePath(QStringLiteral("b2")), 40, &steps, &backupStall));
            const QString shellTarget = work.filePath(QStringLiteral("shell-backup.sql"));
            QFile::remove(shellTarget);
            shellRuns.push_back(milliseconds([&] {
                run(QStringLiteral("sqlcipher"), {plain}, QStringLiteral(".backup '%1'\n").arg(shellTarget).toUtf8());
            }));
        }
        const double paced = median(windowRuns);
        const double shell = median(shellRuns);
        std::printf("%-44s %10.0f %8.2f   (%d steps, longest stall %.0f ms)\n", "backup, plain, as the window runs it",
                    paced, paced / cp, steps, backupStall);
        std::printf("%-44s %10.0f %8.2f   window / shell %.2f\n", "sqlcipher shell .backup, plain", shell, shell / cp,
                    paced / shell);
        report("encrypt", milliseconds([&] {
                   if (!db.encrypt(SecretKey(benchKey)))
                       fail(db.errorMessage());
               }));
        report("backup, encrypted, all steps at once", backUp(db, work.filePath(QStringLiteral("b3")), -1, &steps));
        const double pacedEncrypted = backUp(db, work.filePath(QStringLiteral("b4")), 40, &steps, &backupStall);
        std::printf("%-44s %10.0f %8.2f   (%d steps, longest stall %.0f ms)\n",
                    "backup, encrypted, as the window runs it", pacedEncrypted, pacedEncrypted / cp, steps,
                    backupStall);
        report("decrypt", milliseconds([&] {
                   if (!db.decrypt())
                       fail(db.errorMessage());
               }));

        const double idle = StallMeter::idleBaseline();
        std::printf("\n%-44s %10s %8s\n", "longest stall of the event loop", "ms", "/ idle");
        std::printf("%-44s %10.1f %8.1f\n", "idle event loop", idle, 1.0);
        const auto stall = [idle](const char* name, const std::function<bool()>& change, bool behindSheet) {
            StallMeter meter;
            meter.start();
            const bool changed =
                behindSheet ? LibraryRewriteProgress::run(nullptr, QString::fromUtf8(name), change) : change();
            const double longest = meter.stop();
            if (!changed)
                fail(QString::fromUtf8(name));
            std::printf("%-44s %10.1f %8.1f\n", name, longest, longest / std::max(0.01, idle));
            std::fflush(stdout);
        };
        const auto encrypt = [&db] {
            return db.encrypt(SecretKey(benchKey));
        };
        const auto decrypt = [&db] {
            return db.decrypt();
        };
        stall("encrypt on the window's thread", encrypt, false);
        stall("decrypt on the window's thread", decrypt, false);
        stall("encrypt behind the progress sheet", encrypt, true);
        stall("decrypt behind the progress sheet", decrypt, true);
    }
    return 0;
}
