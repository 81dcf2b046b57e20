/*
 * Checks how one line of shell input is classified and how the number in it becomes a timer
 * period. The first test hands lines to ShellDirective::parse and compares the kind, the number
 * and the command text; the second passes raw numbers, up to the 64-bit extremes, to the two
 * period functions. Both run through tables and start no shell.
 */
#include "shell/ShellDirective.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <limits>

using Kind = ShellDirective::Kind;

TEST(ShellDirective, RecognisesDirectivesAndReadsTheirNumbers) {
    const struct {
        QString command;
        Kind kind;
        // Rows without a readable number expect 0, and a number too large for 64 bits is held at
        // the maximum instead of wrapping.
        qint64 value;
    } rows[] = {
        {QStringLiteral("{refresh:500}"), Kind::Refresh, 500},
        {QStringLiteral("{REFRESH:250}"), Kind::Refresh, 250},
        // The last character goes whatever it is: without the brace a digit is lost.
        {QStringLiteral("{refresh:500"), Kind::Refresh, 50},
        {QStringLiteral("{refresh:abc}"), Kind::Refresh, 0},
        {QStringLiteral("{refresh:}"), Kind::Refresh, 0},
        {QStringLiteral("{refresh:"), Kind::Refresh, 0},
        {QStringLiteral("{refresh:-5}"), Kind::Refresh, -5},
        {QStringLiteral("{refresh: 20}"), Kind::Refresh, 20},
        {QStringLiteral("{refresh:12.7}"), Kind::Refresh, 12},
        {QStringLiteral("{refresh:99999999999999999999999}"), Kind::Refresh, std::numeric_limits<qint64>::max()},
        {QStringLiteral("ls {refresh:50}"), Kind::Refresh, 50},
        // The number ends at the next marker; the untrimmed line is read, so a trailing blank is what goes.
        {QStringLiteral("{refresh:500}{refresh:20}"), Kind::Refresh, 500},
        {QStringLiteral("  {refresh:40  "), Kind::Refresh, 40},
        {QStringLiteral("{wait:2000}"), Kind::Wait, 2000},
        {QStringLiteral("{Wait:1}x"), Kind::Wait, 1},
        {QStringLiteral("sleep 1; {wait:0}"), Kind::Wait, 0},
        // A refresh wins over a wait in the same line.
        {QStringLiteral("{wait:100} {refresh:30}"), Kind::Refresh, 30},
        {QStringLiteral("echo {refresh:1} {wait:2}"), Kind::Refresh, 1},
        {QStringLiteral("{clear}"), Kind::Clear, 0},
        {QStringLiteral("  {Clear} \t"), Kind::Clear, 0},
        {QStringLiteral("{doCreate}"), Kind::Create, 0},
        {QStringLiteral(" {DOCREATE} "), Kind::Create, 0},
        {QStringLiteral("{clear} ls"), Kind::Command, 0},
        {QStringLiteral("{doCreate} now"), Kind::Command, 0},
        {QStringLiteral("{refresh}"), Kind::Command, 0},
        {QStringLiteral("echo {date}"), Kind::Command, 0},
    };
    // The command is compared with the whole trimmed line even for a directive: "  {refresh:40  "
    // gives the value 40 and the command "{refresh:40".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command.toStdString());
        const ShellDirective directive = ShellDirective::parse(row.command);
        EXPECT_EQ(directive.kind, row.kind);
        EXPECT_EQ(directive.value, row.value);
        EXPECT_EQ(directive.command, row.command.trimmed());
    }
}

TEST(ShellDirective, PeriodsStayUsableForTimers) {
    const int most = std::numeric_limits<int>::max();
    // A poll period has a floor of 10 and a wait a floor of 0, and both are capped at the largest
    // int: 9 polls at 10 but waits 9, and -5 becomes 10 and 0. Without the cap, narrowing the
    // 64-bit maximum to int would give -1.
    const struct {
        qint64 value;
        int poll;
        int wait;
    } rows[] = {
        {500, 500, 500},
        {10, 10, 10},
        {9, 10, 9},
        {1, 10, 1},
        {0, 10, 0},
        {-5, 10, 0},
        {std::numeric_limits<qint64>::max(), most, most},
        {std::numeric_limits<qint64>::min(), 10, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ShellDirective::pollPeriodFor(row.value), row.poll) << row.value;
        EXPECT_EQ(ShellDirective::waitPeriodFor(row.value), row.wait) << row.value;
    }
}
