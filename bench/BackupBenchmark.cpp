// Times File ▸ Backup… on a large library, plain and encrypted, against the sqlcipher shell's copy of the same file in
// the same run (.backup; for the encrypted one, which .backup refuses, VACUUM INTO), on private copies (the libraries
// given are only read):
//
//   bench_backup --library /tmp/verbatix-bench/library-100000.sql \
//                --encrypted /tmp/verbatix-bench/library-100000-encrypted.sql --key "bench key"
//
// Each backup runs as the window runs it (steps of about 40 ms between turns of the event loop), once with the check
// the copy gets now and once with the full integrity check every copy got before; the time after the last page, while
// the sheet says it is checking the copy, is shown beside each. Medians of three.
#include "BenchSupport.h"
#include "platform/DatabaseFiles.h"
#include "platform/SQLiteBackup.h"
#include "platform/SQLiteBackupInterface.h"
#include "platform/SQLiteDatabase.h"
#include "store/SnippetsDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_backup: %s\n", qPrintable(what));
    std::exit(1);
}

void run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
    // The shell reports a failed dot-command on standard error but still ends with 0.
    const QByteArray errors = process.readAllStandardError();
    if (!errors.trimmed().isEmpty())
        fail(program + QStringLiteral(": ") + QString::fromLocal8Bit(errors));
}

// Opened as the store opens a library.
void open(SQLiteDatabase& db, const QString& path, const QString& key) {
    db.setDatabaseFile(path);
    db.setEncryptionKey(key);
    if (!db.connect() || !db.setMultiUser(true) ||
        !db.sqlExecute(QStringLiteral("PRAGMA cache_size = -%1").arg(SnippetsDatabase::pageCacheKibibytes)))
        fail(db.errorMessage());
}

struct Timing {
    double total = 0;
    double checking = 0;
};

// A backup as the window runs it; the time from the copy's last page to its end in checking.
Timing backUp(SQLiteDatabase& source, const QString& target, bool fullCheck) {
    struct Clock : SQLiteBackupInterface {
        QElapsedTimer total;
        double checkingFrom = -1;
        void progress(double, bool&) override {}
        void complete() override {}
        void error(int) override {}
        void checking() override { checkingFrom = total.nsecsElapsed() / 1e6; }
    } clock;
    QFile::remove(target);
    SQLiteBackup backup(source, target, &clock);
    if (fullCheck)
        backup.setCopyCheck([](sqlite3* copy) { return DatabaseFiles::damageFound(copy); });
    clock.total.start();
    if (!backup.start(40))
        fail(QStringLiteral("backup: ") + backup.errorMessage());
    QEventLoop loop;
    while (backup.state() == SQLiteBackup::State::Running)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    Timing timing;
    timing.total = clock.total.nsecsElapsed() / 1e6;
    if (backup.state() != SQLiteBackup::State::Completed)
        fail(QStringLiteral("backup: ") + backup.errorMessage());
    timing.checking = clock.checkingFrom < 0 ? 0 : timing.total - clock.checkingFrom;
    return timing;
}

double shellBackup(const QString& library, const QString& key, const QString& target) {
    QFile::remove(target);
    // SQLCipher refuses .backup from a keyed database ("backup is not supported with encrypted databases"): there the
    // shell's nearest is VACUUM INTO, which writes the copy with the source's key, in the format the program writes.
    const QByteArray script =
        key.isEmpty() ? ".backup '" + target.toUtf8() + "'\n"
                      : "PRAGMA cipher_default_compatibility = 3;\nPRAGMA key = '" + key.toUtf8() + "';\nVACUUM INTO '" +
                            target.toUtf8() + "';\n";
    QElapsedTimer timer;
    timer.start();
    run(QStringLiteral("sqlcipher"), {library}, script);
    const double ms = timer.nsecsElapsed() / 1e6;
    // Only a copy that opens with the key counts.
    SQLiteDatabase copy;
    copy.setDatabaseFile(target);
    copy.setEncryptionKey(key);
    if (!copy.connect() || copy.selectValue(QStringLiteral("select count(*) from snippets")).toInt() <= 0)
        fail(QStringLiteral("the shell's backup of %1 does not open").arg(library));
    return ms;
}

void measure(const char* kind, const QString& library, const QString& key, const QTemporaryDir& work) {
    const QString source = work.filePath(QStringLiteral("source-%1.sql").arg(QString::fromLatin1(kind)));
    QFile::remove(source);
    run(QStringLiteral("cp"), {library, source});
    SQLiteDatabase db;
    open(db, source, key);
    const QString ours = work.filePath(QStringLiteral("ours"));
    const QString shells = work.filePath(QStringLiteral("shells"));
    // One of each first, so every timed run finds the file in the page cache.
    backUp(db, ours, false);
    shellBackup(source, key, shells);
    std::vector<double> now, nowChecking, before, beforeChecking, shell;
    for (int i = 0; i < 3; ++i) {
        const Timing quick = backUp(db, ours, false);
        now.push_back(quick.total);
        nowChecking.push_back(quick.checking);
        const Timing full = backUp(db, ours, true);
        before.push_back(full.total);
        beforeChecking.push_back(full.checking);
        shell.push_back(shellBackup(source, key, shells));
    }
    const double shellMs = median(shell);
    const auto row = [shellMs, kind](const char* what, double ms, double checking) {
        std::printf("%-10s %-44s %9.0f %9.0f %8.2f\n", kind, what, ms, checking, ms / shellMs);
    };
    row(key.isEmpty() ? "sqlcipher shell .backup" : "sqlcipher shell VACUUM INTO (keyed)", shellMs, 0);
    row("backup as the window runs it", median(now), median(nowChecking));
    row("the same with the full integrity check", median(before), median(beforeChecking));
    std::fflush(stdout);
    db.close();
    DatabaseFiles::removeWithSidecars(source);
    DatabaseFiles::removeWithSidecars(ours);
    DatabaseFiles::removeWithSidecars(shells);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("library"), QStringLiteral("The plain library."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("encrypted"), QStringLiteral("The same library encrypted."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("The encrypted library's key."), QStringLiteral("key")});
    parser.process(app);
    const QString library = parser.value(QStringLiteral("library"));
    const QString encrypted = parser.value(QStringLiteral("encrypted"));
    const QString key = parser.value(QStringLiteral("key"));
    if (library.isEmpty() || !QFileInfo::exists(library) || encrypted.isEmpty() || !QFileInfo::exists(encrypted) ||
        key.isEmpty())
        fail(QStringLiteral("give --library FILE --encrypted FILE --key KEY"));

    QTemporaryDir work(QFileInfo(library).absolutePath() + QStringLiteral("/backup-bench-XXXXXX"));
    if (!work.isValid())
        fail(QStringLiteral("no working folder beside the library"));
    std::printf("library %s: %.0f MB; medians of three\n", qPrintable(library), QFileInfo(library).size() / 1e6);
    std::printf("%-10s %-44s %9s %9s %8s\n", "library", "operation", "ms", "checking", "/ shell");
    measure("plain", library, QString(), work);
    measure("encrypted", encrypted, key, work);
    return 0;
}
