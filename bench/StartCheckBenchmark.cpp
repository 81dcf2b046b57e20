// The program's start after its own crash against a clean start of the same library, plain and encrypted, in one run.
//
//   bench_startcheck --library /tmp/verbatix-bench/library-100000.sql
//                    --encrypted /tmp/verbatix-bench/library-100000-encrypted.sql --key "bench key"
//
// Each library is copied to a private folder first (the crash writes to it). A clean start finds no log beside the
// library; a start after a crash finds the log that a start which saved an edit and was then killed (SIGKILL) left.
// Every start is bench_start as a new process, up to the list shown and a key answered: medians of several starts.
#include "BenchSupport.h"
#include "app/App.h"
#include "store/SnippetsDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Start {
    double wall = 0;
    double cpu = 0;
};

struct Library {
    QString file;
    QString dataHome;
    QString key;
};

QProcessEnvironment environmentFor(const Library& library) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), library.dataHome);
    if (!library.key.isEmpty())
        environment.insert(QStringLiteral("VERBATIX_BENCH_KEY"), library.key);
    return environment;
}

// One start of bench_start; nothing when it did not report (it was killed, say).
std::optional<Start> startOnce(const QString& program, const Library& library, const QStringList& arguments = {}) {
    QProcess child;
    child.setProcessEnvironment(environmentFor(library));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double asked = monotonicMilliseconds();
    child.start(program, arguments);
    child.waitForFinished(-1);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "ready" && words.size() == 4)
            return Start{words[1].toDouble() - asked, words[2].toDouble()};
    }
    return std::nullopt;
}

qint64 logSize(const Library& library) {
    return QFileInfo(library.file + QStringLiteral("-wal")).size();
}

Start medianStarts(const QString& program, const Library& library, int runs) {
    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        const std::optional<Start> start = startOnce(program, library);
        if (!start) {
            std::fprintf(stderr, "bench_startcheck: %s did not report\n", qPrintable(program));
            std::exit(1);
        }
        wall.push_back(start->wall);
        cpu.push_back(start->cpu);
    }
    return {median(wall), median(cpu)};
}

// A private copy of the library, found by the program as its own in a data folder of its own.
Library copyOf(const QTemporaryDir& folder, const QString& name, const QString& source, const QString& key) {
    Library library;
    library.dataHome = folder.filePath(name);
    const QString libraryFolder = QDir(library.dataHome).filePath(App::libraryFolderName());
    QDir().mkpath(libraryFolder);
    library.file = QDir(libraryFolder).filePath(App::libraryFileName());
    library.key = key;
    if (!QFile::copy(source, library.file)) {
        std::fprintf(stderr, "bench_startcheck: cannot copy %s\n", qPrintable(source));
        std::exit(1);
    }
    return library;
}

void compare(const QString& program, const char* kind, const Library& library) {
    const int runs = 5;
    startOnce(program, library); // the files into the system's cache
    if (logSize(library) > 0) {
        std::fprintf(stderr, "bench_startcheck: a clean start left a log\n");
        std::exit(1);
    }
    const Start clean = medianStarts(program, library, runs);
    // The start that saves an edit is killed before it reports.
    startOnce(program, library, {QStringLiteral("--edit-and-kill")});
    if (logSize(library) <= 0) {
        std::fprintf(stderr, "bench_startcheck: the killed start left no log\n");
        std::exit(1);
    }
    // bench_start ends without closing the library, so each of these starts finds the crash's log again.
    const Start crashed = medianStarts(program, library, runs);
    if (logSize(library) <= 0) {
        std::fprintf(stderr, "bench_startcheck: the crash's log went away\n");
        std::exit(1);
    }
    std::printf(
        "%-10s start after the program's own crash %7.0f ms wall %6.0f ms CPU   clean start %7.0f ms wall %6.0f "
        "ms CPU   ratio %4.1f / %4.1f\n",
        kind, crashed.wall, crashed.cpu, clean.wall, clean.cpu, crashed.wall / clean.wall, crashed.cpu / clean.cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("library"), QStringLiteral("Plain library file."), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("encrypted"), QStringLiteral("The same library encrypted."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("The encrypted library's key."), QStringLiteral("key")});
    parser.process(application);
    const QString plain = parser.value(QStringLiteral("library"));
    const QString encrypted = parser.value(QStringLiteral("encrypted"));
    if (!QFileInfo::exists(plain) || !QFileInfo::exists(encrypted)) {
        std::fprintf(stderr, "bench_startcheck: give --library FILE --encrypted FILE --key KEY\n");
        return 2;
    }
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_start");
    QTemporaryDir folder;
    std::printf("medians of 5 starts, each a new process, to the list shown and a key answered\n");
    compare(program, "plain", copyOf(folder, QStringLiteral("plain"), plain, {}));
    compare(program, "encrypted",
            copyOf(folder, QStringLiteral("encrypted"), encrypted, parser.value(QStringLiteral("key"))));
    return 0;
}
