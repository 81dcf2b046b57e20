#pragma once

#include <QString>
#include <QtGlobal>

// What a command line given to a shell window asks for: one of the commands the window handles itself,
// or a line for the shell.
struct ShellDirective {
    enum class Kind {
        Refresh, // "{refresh:N}" anywhere in the line: poll the output every N ms
        Clear,   // "{clear}" as the whole line: empty the output
        Wait,    // "{wait:N}" anywhere in the line: send nothing for N ms
        Create,  // "{doCreate}" as the whole line: turn the output into a snippet
        Command, // anything else: the trimmed line goes to the shell
    };

    Kind kind = Kind::Command;
    // The number of a refresh or a wait, as written (possibly 0 or negative).
    qint64 value = 0;
    // The trimmed line.
    QString command;

    // Markers are found ignoring letter case; a refresh wins over a wait in the same line.
    static ShellDirective parse(const QString& command);

    // The period the output poll runs at for a refresh value: never below 10 ms, which would make it spin.
    static int pollPeriodFor(qint64 value);
    // The period of a wait: 0 (the next turn of the event loop) for a value of 0 or less.
    static int waitPeriodFor(qint64 value);
};
