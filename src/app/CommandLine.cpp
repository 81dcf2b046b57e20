/*
 * Turns the program's arguments into a request with its files, and prints the reply to requests
 * that end the program. The argc/argv overload decodes the arguments and hands them to the list
 * overload, which does the sorting. answer() then picks text, stream and exit status by the
 * request found.
 */
#include "app/CommandLine.h"

#include <QFile>
#include <cstdio>

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (optionsEnded || !argument.startsWith(QLatin1Char('-'))) {
            line.files << argument;
            continue;
        }
        // Tested only while options are still open, so a second "--" is a file: "-- --" gives the
        // one file "--".
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help")) {
            line.request = Request::Help;
        } else if (argument == QLatin1String("--version")) {
            line.request = Request::Version;
        } else {
            // A lone "-" ends up here too, since it starts with "-" and matches no known option.
            line.request = Request::Refused;
            line.refused = argument;
        }
        // Files named before the option are dropped: "a.txt --help b.txt" gives Help with no
        // files, and b.txt is not looked at.
        line.files.clear();
        return line;
    }
    return line;
}

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    QStringList arguments;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return parse(arguments);
}

QString CommandLine::usage() {
    return QStringLiteral("Usage: verbatix [--] [FILE]...\n"
                          "       verbatix --help | --version\n"
                          "Opens the snippet library; each FILE becomes a new snippet.\n"
                          "\n"
                          "  --help     show this help and exit\n"
                          "  --version  show the version and exit\n"
                          "  --         end of options: every argument after it is a FILE\n");
}

QString CommandLine::version() {
    return QStringLiteral("Verbatix %1.%2.%3\n")
        .arg(VERBATIX_VERSION_MAJOR)
        .arg(VERBATIX_VERSION_MINOR)
        .arg(VERBATIX_VERSION_BUG);
}

QString CommandLine::refusal() const {
    return QStringLiteral("verbatix: unknown option '%1'\n").arg(refused) + usage();
}

int CommandLine::answer() const {
    switch (request) {
    case Request::Help:
        std::fputs(usage().toLocal8Bit().constData(), stdout);
        return 0;
    case Request::Version:
        std::fputs(version().toLocal8Bit().constData(), stdout);
        return 0;
    case Request::Refused:
        std::fputs(refusal().toLocal8Bit().constData(), stderr);
        return 2;
    case Request::Start:
        break;
    }
    return 0;
}
