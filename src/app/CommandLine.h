#pragma once

#include <QString>
#include <QStringList>

// What the program's arguments ask of it. "--help" and "--version" answer and end; any other argument that
// starts with "-" is refused; "--" ends the options, so every argument after it is a file, whatever it looks like.
struct CommandLine {
    enum class Request { Start, Help, Version, Refused };

    Request request = Request::Start;
    // The files to make into snippets, as given.
    QStringList files;
    // The option that was refused.
    QString refused;

    // The arguments after the program's name. The first option decides.
    static CommandLine parse(const QStringList& arguments);
    // The same from main()'s arguments, in the file-name encoding.
    static CommandLine parse(int argc, const char* const* argv);

    static QString usage();
    static QString version();
    // What standard error gets for a refused option: the reason, then the usage.
    QString refusal() const;
    // Prints the answer to a request other than Start where it belongs; gives the exit status.
    int answer() const;

    bool operator==(const CommandLine&) const = default;
};
