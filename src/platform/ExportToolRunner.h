#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the outside converters of the exports (wkhtmltopdf, pandoc): by absolute path, with an argument
// list and never through a shell, with a time-out, so nothing in a file name can change what runs.
class ExportToolRunner {
public:
    struct Result {
        bool started = false;  // the program was found and started
        bool finished = false; // it ended on its own, before the time-out and without a crash
        int exitCode = -1;
        QByteArray errorOutput;
        bool succeeded() const { return finished && exitCode == 0; }
    };

    // The absolute path of a tool: the path set for it, else its first match on PATH; empty when missing.
    static QString toolPath(const QString& name);
    // Points a tool at another program (an empty path goes back to PATH); a relative path finds nothing.
    static void setToolPath(const QString& name, const QString& path);

    static int timeoutMilliseconds();
    static void setTimeoutMilliseconds(int milliseconds);

    // Runs the tool in the given folder and waits for it; the tool gets no input and its output is dropped.
    static Result run(const QString& name, const QStringList& arguments, const QString& workingFolder);
};
