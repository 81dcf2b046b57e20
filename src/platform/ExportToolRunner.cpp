/*
 * Finds an export tool's program, runs it to its end or its time-out, and reports how it ended.
 * The chosen paths and the time-out live in one locked settings object for the whole process, and
 * run() takes a copy of each before it uses them, so a change made during a run counts from the
 * next one.
 */
#include "platform/ExportToolRunner.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <mutex>

namespace {

// The lock guards both the map and the time-out. It is held only to copy or store a value, never
// while a tool runs, so a long conversion does not block a change of settings.
struct Settings {
    std::mutex lock;
    QHash<QString, QString> paths;
    // Long enough for a page with slow remote images, short enough that a hung tool does not hang us.
    int timeout = 120000;
};

Settings& settings() {
    // Made on the first call, so it is ready even for a caller that runs before main().
    static Settings instance;
    return instance;
}

} // namespace

QString ExportToolRunner::toolPath(const QString& name) {
    QString path;
    {
        Settings& s = settings();
        const std::lock_guard guard(s.lock);
        path = s.paths.value(name);
    }
    // No entry and an empty path look the same here. The lock is already released, since the
    // search of PATH reads the disk.
    if (path.isEmpty())
        return QStandardPaths::findExecutable(name);
    // "/opt/a/../pandoc" gives "/opt/pandoc"; "bin/pandoc" gives an empty string instead of
    // depending on the current folder.
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

void ExportToolRunner::setToolPath(const QString& name, const QString& path) {
    Settings& s = settings();
    const std::lock_guard guard(s.lock);
    if (path.isEmpty())
        s.paths.remove(name);
    else
        s.paths.insert(name, path);
}

int ExportToolRunner::timeoutMilliseconds() {
    Settings& s = settings();
    const std::lock_guard guard(s.lock);
    return s.timeout;
}

void ExportToolRunner::setTimeoutMilliseconds(int milliseconds) {
    Settings& s = settings();
    const std::lock_guard guard(s.lock);
    s.timeout = milliseconds;
}

ExportToolRunner::Result ExportToolRunner::run(const QString& name, const QStringList& arguments,
                                               const QString& workingFolder) {
    Result result;
    const QString program = toolPath(name);
    if (program.isEmpty())
        return result;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // A tool that reads its input sees the end at once instead of waiting there until the
    // time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return result;
    result.started = true;

    if (!process.waitForFinished(timeoutMilliseconds())) {
        // The second wait lets the killed process end and collects what it wrote to its error
        // output. finished stays false and exitCode -1, so succeeded() is false.
        process.kill();
        process.waitForFinished();
        result.errorOutput = process.readAllStandardError();
        return result;
    }
    result.errorOutput = process.readAllStandardError();
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}
