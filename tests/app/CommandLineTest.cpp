/*
 * Checks how an argument list is read into a request, a list of files and a refused option. The
 * first test runs a table of lists, each with its full expected result; the second covers the
 * overload that takes the arguments of main().
 */
#include "app/CommandLine.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Request = CommandLine::Request;

// The first option that settles the request wins: "--help --bogus" asks for help, while "--bogus
// --help" is refused for "--bogus". Files are answered only with Start, so "notes.txt --version"
// gives none.
TEST(CommandLine, OptionsAnswerOrAreRefusedAndEverythingElseIsAFile) {
    const struct {
        QStringList arguments;
        Request request;
        QStringList files;
        QString refused;
    } cases[] = {
        {{}, Request::Start, {}, {}},
        {{"notes.txt", "sub/other file.md"}, Request::Start, {"notes.txt", "sub/other file.md"}, {}},
        {{"--help"}, Request::Help, {}, {}},
        {{"notes.txt", "--version"}, Request::Version, {}, {}},
        {{"--help", "--bogus"}, Request::Help, {}, {}},
        {{"--bogus", "--help"}, Request::Refused, {}, "--bogus"},
        {{"-x"}, Request::Refused, {}, "-x"},
        {{"-"}, Request::Refused, {}, "-"},
        {{"--help=1"}, Request::Refused, {}, "--help=1"},
        {{"-platform", "offscreen"}, Request::Refused, {}, "-platform"},
        // "--" ends the options: what follows is a file, even "--" itself.
        {{"--", "-x", "--help", "--"}, Request::Start, {"-x", "--help", "--"}, {}},
        {{"a.txt", "--", "-b.txt"}, Request::Start, {"a.txt", "-b.txt"}, {}},
        {{"a.txt", "-q", "--", "b.txt"}, Request::Refused, {}, "-q"},
    };
    for (const auto& c : cases) {
        // Names the argument list in a failure message, as the cases share the same checks.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.refused, c.refused);
    }
}

TEST(CommandLine, MainsArgumentsAreReadAfterTheProgramsName) {
    // The count of 4 takes in the program's name but not the closing null. The escaped bytes are é
    // in UTF-8, and "--" is dropped itself but lets "-x" through as a file.
    const char* const argv[] = {"verbatix", "caf\xc3\xa9.txt", "--", "-x", nullptr};
    const CommandLine line = CommandLine::parse(4, argv);
    EXPECT_EQ(line.request, Request::Start);
    EXPECT_EQ(line.files, QStringList({QStringLiteral("café.txt"), QStringLiteral("-x")}));
}

} // namespace
