/*
 * Drives ShellDriver, and the InteractiveShell under it, against a real /bin/sh, so results depend
 * on the event loop and on process timing. Session gathers a driver's signals in counters and a
 * text buffer; a test sends commands, lets QTest::qWaitFor turn the event loop so that polls can
 * deliver output, then checks what came. settle() is the usual barrier before checking that some
 * text is absent, because the shell answers later than the call that sent the command. The last
 * two tests read an InteractiveShell directly, without a driver.
 */
#include "shell/ShellDriver.h"

#include "support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for a wait on the event loop. qWaitFor returns as soon as its
// condition holds, so the full time is spent only when a test fails.
constexpr int patience = 10000;

// A driver with what it reported, as a shell window would show it.
struct Session {
    // The constructor's lambdas capture this, so a Session has to stay where it was built; the
    // QObject member already makes copying a compile error.
    ShellDriver driver;
    QString output;
    int clears = 0;
    int creates = 0;
    // Counts polls whether or not they brought text, so polling can be seen on a driver that has
    // no shell yet.
    int polls = 0;

    Session() {
        QObject::connect(&driver, &ShellDriver::output, &driver, [this](const QString& text) { output += text; });
        QObject::connect(&driver, &ShellDriver::clearRequested, &driver, [this] { ++clears; });
        QObject::connect(&driver, &ShellDriver::createRequested, &driver, [this] { ++creates; });
        QObject::connect(&driver, &ShellDriver::polled, &driver, [this] { ++polls; });
    }

    // Searches everything gathered since the session began, so text that an earlier command
    // printed satisfies it at once. Use a mark that has not been printed before.
    bool waitFor(const QString& text) {
        return QTest::qWaitFor([&] { return output.contains(text); }, patience);
    }
    // Runs a command that prints a mark and waits for it: everything sent before has then been run.
    bool settle() {
        // Static, so that a mark is not repeated by a later call or in another session of the same
        // process.
        static int n = 0;
        const QString mark = QStringLiteral("settled-%1").arg(++n);
        // The shell takes its input in order, so the mark follows the output of the foreground
        // commands before it. During a {wait} the driver would drop this echo and the call would
        // time out, so let a wait end first.
        driver.doShellCommand(QStringLiteral("echo %1").arg(mark));
        return waitFor(mark + QLatin1Char('\n'));
    }
};

// Whether a process exists and has not ended (a zombie nobody reaped has ended).
bool alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has ended and been reaped has no entry under /proc, which counts as not
    // alive.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold blanks or ')', so the search
    // starts from the end. The state letter is two characters further on: in "42 (sleep) S 1" the
    // last ')' is at index 9 and the S at 11.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

} // namespace

TEST(ShellDriver, FirstCommandStartsTheShellInASessionOfItsOwn) {
    Session s;
    // Polling is on from construction, but the process is started by the first doShellCommand.
    EXPECT_FALSE(s.driver.shell().isRunning());
    EXPECT_TRUE(s.driver.isPolling());
    EXPECT_EQ(s.driver.pollPeriod(), ShellDriver::defaultPollPeriod);

    // Even a directive brings the shell up.
    s.driver.doShellCommand(QStringLiteral("{clear}"));
    // The signal arrives within the call, so the count can be checked without turning the event
    // loop.
    EXPECT_EQ(s.clears, 1);
    ASSERT_TRUE(s.driver.shell().isRunning());
    EXPECT_EQ(s.driver.shell().arguments(), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-i")}));
    const qint64 pid = s.driver.shell().processId();
    // A process whose session id equals its own pid leads that session, so the shell does not
    // share the session of the test program.
    EXPECT_EQ(::getsid(pid_t(pid)), pid_t(pid));
    EXPECT_TRUE(s.settle());
}

TEST(ShellDriver, CommandsReachTheShellAsTyped) {
    Session s;
    s.driver.doShellCommand(QStringLiteral("   echo hello   "));
    s.driver.doShellCommand(QStringLiteral("false; echo rc=$?"));
    s.driver.doShellCommand(QStringLiteral("echo to-stderr >&2"));
    // printf repeats its format for each argument, so seven arguments give seven bracketed pieces.
    // Single quotes and the backslash must hold back the expansion while double quotes let it
    // through, which shows that the driver adds no quoting or expansion of its own.
    s.driver.doShellCommand(
        QStringLiteral(R"sh(printf '[%s]' "a  b" '$(echo no)' "$(echo yes)" "`echo tick`" 'x;y' "#z" \$HOME; echo)sh"));
    s.driver.doShellCommand(QStringLiteral("echo ü日本🙂"));
    // A null command must leave the shell usable; the settle() that follows would time out
    // otherwise.
    s.driver.doShellCommand(QString());
    ASSERT_TRUE(s.settle());

    EXPECT_TRUE(s.output.contains(QStringLiteral("hello\n")));
    EXPECT_TRUE(s.output.contains(QStringLiteral("rc=1\n")));
    EXPECT_TRUE(s.output.contains(QStringLiteral("to-stderr\n")));
    EXPECT_TRUE(s.output.contains(QStringLiteral("[a  b][$(echo no)][yes][tick][x;y][#z][$HOME]\n")));
    EXPECT_TRUE(s.output.contains(QStringLiteral("ü日本🙂\n")));
    // The prompts come back with the output, as on a terminal.
    EXPECT_TRUE(s.output.contains(QRegularExpression(QStringLiteral("[$#] "))));
}

TEST(ShellDriver, ExitEndsTheShellAndTheNextCommandStartsAFreshOne) {
    Session s;
    s.driver.doShellCommand(QStringLiteral("X=kept; echo first:$X"));
    ASSERT_TRUE(s.waitFor(QStringLiteral("first:kept")));
    const qint64 firstPid = s.driver.shell().processId();

    s.driver.doShellCommand(QStringLiteral("echo last words; exit 3"));
    // The end is awaited first, because a command sent while the old shell is still exiting could
    // go to that process and be lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.driver.shell().isRunning(); }, patience));
    // ${X:-unset} prints the fallback when X has no value, so "second:unset" shows that the
    // variable went away with the old process.
    s.driver.doShellCommand(QStringLiteral("echo second:${X:-unset}"));
    ASSERT_TRUE(s.waitFor(QStringLiteral("second:unset")));
    EXPECT_NE(s.driver.shell().processId(), firstPid);
    // What the old shell printed just before exiting must still be delivered, and ahead of
    // anything from the new one.
    EXPECT_LT(s.output.indexOf(QStringLiteral("first:kept")), s.output.indexOf(QStringLiteral("last words")));
    EXPECT_LT(s.output.indexOf(QStringLiteral("last words")), s.output.indexOf(QStringLiteral("second:unset")));
}

TEST(ShellDriver, ACharacterSplitAcrossTwoReadsArrivesWhole) {
    Session s;
    // The two bytes of "ü" are printed more than one poll apart.
    s.driver.doShellCommand(QStringLiteral(R"sh(printf '\303'; sleep 0.4; printf '\274\n')sh"));
    ASSERT_TRUE(s.settle());
    EXPECT_TRUE(s.output.contains(QStringLiteral("ü\n")));
    // The octal bytes 303 and 274 are "ü" in UTF-8. Decoding each read on its own would turn the
    // halves into replacement characters, so the decoder has to carry an incomplete sequence over
    // to the next read.
    EXPECT_FALSE(s.output.contains(QChar::ReplacementCharacter));
}

TEST(ShellDriver, AWaitDropsCommandsButNotTheOtherDirectives) {
    Session s;
    s.driver.doShellCommand(QStringLiteral("{wait:300}"));
    EXPECT_TRUE(s.driver.waitingStatus());
    // The event loop is not turned between these calls, so the wait is still on for each of them.
    s.driver.doShellCommand(QStringLiteral("echo dropped"));
    s.driver.doShellCommand(QStringLiteral("{clear}"));
    s.driver.doShellCommand(QStringLiteral("{refresh:40}"));
    s.driver.doShellCommand(QStringLiteral("{doCreate}"));
    EXPECT_EQ(s.clears, 1);
    EXPECT_EQ(s.creates, 1);
    EXPECT_EQ(s.driver.pollPeriod(), 40);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.driver.waitingStatus(); }, patience));
    // A command that had been queued instead of dropped would print before this mark, so the check
    // for "dropped" is meaningful only after it.
    ASSERT_TRUE(s.settle());
    EXPECT_FALSE(s.output.contains(QStringLiteral("dropped")));
}

TEST(ShellDriver, ALaterWaitReplacesAnEarlierOne) {
    Session s;
    // This wait is sixty times as long as patience, so the test can pass only if the wait of 20
    // replaces it.
    s.driver.doShellCommand(QStringLiteral("{wait:600000}"));
    s.driver.doShellCommand(QStringLiteral("{wait:20}"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.driver.waitingStatus(); }, patience));
}

TEST(ShellDriver, AWaitOfNothingEndsAtTheNextTurnOfTheEventLoop) {
    // Each value comes to a period of 0: zero itself, -3 raised to it, and "abc" read as it. The
    // waiting state is still set during the call and cleared later, in the same order as for a
    // longer wait.
    for (const QString& wait :
         {QStringLiteral("{wait:0}"), QStringLiteral("{wait:-3}"), QStringLiteral("{wait:abc}")}) {
        SCOPED_TRACE(wait.toStdString());
        Session s;
        s.driver.doShellCommand(wait);
        EXPECT_TRUE(s.driver.waitingStatus());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.driver.waitingStatus(); }, patience));
    }
}

TEST(ShellDriver, RefreshSetsThePollPeriodAndSendsNothing) {
    const struct {
        QString command;
        int period;
    } rows[] = {
        {QStringLiteral("{refresh:500}"), 500},         {QStringLiteral("{REFRESH:250}"), 250},
        {QStringLiteral("{refresh:abc}"), 10},          {QStringLiteral("{refresh:3}"), 10},
        {QStringLiteral("echo sent {refresh:50}"), 50},
    };
    Session s;
    for (const auto& row : rows) {
        s.driver.doShellCommand(row.command);
        EXPECT_EQ(s.driver.pollPeriod(), row.period) << row.command.toStdString();
        EXPECT_TRUE(s.driver.isPolling());
    }
    ASSERT_TRUE(s.settle());
    // The last row has a command beside its directive. The whole line counts as a refresh, so its
    // echo must not run either.
    EXPECT_FALSE(s.output.contains(QStringLiteral("sent")));
}

TEST(ShellDriver, PollsReportActivityWithoutOutput) {
    Session s;
    // Three polls rather than one show that the timer repeats, and the checks below that polling
    // alone does not start a shell.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.polls >= 3; }, patience));
    EXPECT_TRUE(s.output.isEmpty());
    EXPECT_FALSE(s.driver.shell().isRunning());
}

TEST(ShellDriver, StopEndsTheShellAndWhatItStarted) {
    // In the second row the trap comes before the sleep, and a child inherits an ignored signal,
    // so a hang-up alone would end neither process.
    const struct {
        const char* name;
        QString command;
    } rows[] = {
        {"a hang-up ends both", QStringLiteral("sleep 1000 & echo child=$!")},
        {"a shell that ignores the hang-up and is busy is killed with its child",
         QStringLiteral("trap '' HUP; sleep 1000 & echo child=$!; wait")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        s.driver.doShellCommand(row.command);
        // The line end is part of the pattern because a read may cut the number in two: "child=12"
        // could be the start of "child=1234".
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return s.output.contains(QRegularExpression(QStringLiteral("child=\\d+\\n"))); }, patience));
        const qint64 childPid =
            QRegularExpression(QStringLiteral("child=(\\d+)")).match(s.output).captured(1).toLongLong();
        ASSERT_TRUE(alive(childPid));

        // The shell has ended by the time stop() returns, without a turn of the event loop. The
        // child is another process, so its end is waited for separately.
        s.driver.stop();
        EXPECT_FALSE(s.driver.shell().isRunning());
        EXPECT_FALSE(s.driver.isPolling());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(childPid); }, patience));

        // A closed window's driver starts nothing again.
        s.driver.doShellCommand(QStringLiteral("echo again"));
        EXPECT_FALSE(s.driver.shell().isRunning());
    }
}

TEST(ShellDriver, TheJobControlWarningOfAShellWithoutATerminalIsNotOutput) {
    Session s;
    // By this mark the start-up text has been read as well, so its absence means that it was
    // dropped and not that it is still to come.
    ASSERT_TRUE(s.settle());
    EXPECT_FALSE(s.output.contains(QStringLiteral("job control"))) << s.output.toStdString();
    EXPECT_FALSE(s.output.contains(QStringLiteral("tty"))) << s.output.toStdString();
    // The same words printed by a command are output like any other.
    s.driver.doShellCommand(QStringLiteral("echo \"sh: 0: can't access tty; job control turned off\""));
    ASSERT_TRUE(s.settle());
    EXPECT_TRUE(s.output.contains(QStringLiteral("sh: 0: can't access tty; job control turned off\n")));
}

TEST(ShellDriver, TheJobControlWarningIsDroppedHoweverSoonTheShellIsRead) {
    // Read from the moment the shell starts, before it has written anything: the warning goes by what it
    // says, and the prompt after it still comes without a command being sent.
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        // How the first read falls against the shell's first write varies from run to run, so
        // several fresh shells are tried.
        InteractiveShell shell;
        ASSERT_TRUE(shell.start());
        QString output;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Each call returns only what is new, and a prompt may come in pieces, so the text
                // is joined before its end is tested.
                output += shell.readAll();
                return output.endsWith(QLatin1String("$ ")) || output.endsWith(QLatin1String("# "));
            },
            patience))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("job control"))) << output.toStdString();
        // No line end is passed here, yet the command has to run: write() supplies it.
        shell.write(QStringLiteral("echo done"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                output += shell.readAll();
                return output.contains(QLatin1String("done\n"));
            },
            patience))
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("job control"))) << output.toStdString();
    }
}

TEST(ShellDriver, EndlessOutputIsReadInBoundedChunksAndTheShellWaitsForTheReader) {
    InteractiveShell shell;
    ASSERT_TRUE(shell.start());
    shell.write(QStringLiteral("yes"));
    // Long enough for an unthrottled reader to gather far more than one chunk.
    QTest::qWait(1500);
    qsizetype total = 0;
    // Each read is held to readLimit on its own. The pauses give the shell time to refill what was
    // taken.
    for (int read = 0; read < 4; ++read) {
        const QString chunk = shell.readAll();
        EXPECT_LE(chunk.size(), InteractiveShell::readLimit);
        total += chunk.size();
        QTest::qWait(50);
    }
    EXPECT_GT(total, 0);
    EXPECT_TRUE(shell.isRunning());
    // "yes" does not end by itself. The checks in and after the loop are EXPECTs, so this call is
    // reached even when one of them fails.
    shell.stop();
}
