/*
 * Plays Shell Runs step by step and checks what each step sends. runShell loads a run and
 * donextruncommand makes one step: it reads pending output, then sends the next entry if the shell
 * is quiet and not waiting, or ends the playback when no entry is left. All tests but the last
 * make the steps by hand against FakeTarget, which keeps timing out of them; the last leaves them
 * to the player and a real ShellDriver. ScriptedPrompter lets a test step, stop or destroy a
 * player in the middle of its own step.
 */
#include "shell/ShellRunPlayer.h"

#include "expansion/PlaceholderPrompter.h"
#include "shell/ShellCommandTarget.h"
#include "shell/ShellDriver.h"
#include "shell/ShellRunFormat.h"
#include "support/TempLibrary.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shell that prints what each read is told to, and records what it is sent.
class FakeTarget : public ShellCommandTarget {
public:
    QStringList sent;
    QString nextOutput;
    bool waiting = false;

    // Hands the text over once and leaves the field empty, so the next read finds a quiet shell. A
    // test can also look at the emptied field to see that a step did read.
    QString readOutput() override { return std::exchange(nextOutput, QString()); }
    bool waitingStatus() const override { return waiting; }
    // Records without acting: a "{wait:5}" sent here does not set waiting, which the test has to
    // do itself.
    void doShellCommand(const QString& command) override { sent.append(command); }
};

// Answers every prompt with fixed values, after running what a test wants done while the prompt is open.
class ScriptedPrompter : public PlaceholderPrompter {
public:
    QMap<QString, QString> answers;
    std::function<void()> whileOpen;
    int asked = 0;

    PlaceholderAnswer ask(const QString&, const QMap<QString, QString>&) override {
        ++asked;
        // Runs inside ask(), while the step that asked is still on the call stack. This stands in
        // for events that arrive while a prompt is open.
        if (whileOpen)
            whileOpen();
        return {answers, false};
    }
};

QString run(const QList<ShellRunEntry>& entries) {
    return ShellRunFormat::encode(entries);
}

void addExpansion(SnippetsDatabase& db, const QString& shortcut, const QString& text) {
    const auto entry = db.newExpansionRecord();
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_TRUE(entry);
    ASSERT_TRUE(db.updateExpansionRecord(shortcut, shortcut, text, QStringLiteral("-1"), entry->second));
}

// What one step finds, and what it is expected to do.
struct Step {
    const char* output = "";
    bool waiting = false;
    // Null means that the step sends nothing and the list of sent commands stays as it was.
    const char* sends = nullptr;
    bool playingAfter = true;
};

} // namespace

TEST(ShellRunPlayer, StepsSendOneCommandWhileTheShellIsQuiet) {
    const QString ls = QStringLiteral("ls");
    const QString pwd = QStringLiteral("pwd");
    const struct {
        const char* name;
        QString run;
        // With a quiet shell, a run of n entries takes n + 1 steps: one for each entry and one
        // that finds none left and ends the playback.
        QList<Step> steps;
    } rows[] = {
        {"every entry in order, disabled ones too",
         run({{ls, true}, {pwd, false}, {QStringLiteral("date"), true}}),
         {{"", false, "ls"}, {"", false, "pwd"}, {"", false, "date"}, {"", false, nullptr, false}}},
        {"a run without entries ends at its first step", QString(), {{"", false, nullptr, false}}},
        {"new output holds the next command",
         run({{ls, true}, {pwd, true}}),
         {{"", false, "ls"},
          {"listing", false, nullptr},
          {"more", false, nullptr},
          {"", false, "pwd"},
          {"", false, nullptr, false}}},
        {"output after the last command does not hold the end",
         run({{ls, true}}),
         {{"", false, "ls"}, {"$ ", false, nullptr, false}}},
        {"a wait holds the commands and the end",
         run({{QStringLiteral("{wait:5}"), true}, {ls, true}}),
         {{"", false, "{wait:5}"},
          {"", true, nullptr},
          {"", false, "ls"},
          {"", true, nullptr},
          {"", false, nullptr, false}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTarget target;
        ShellRunPlayer player(target, nullptr);
        QSignalSpy finished(&player, &ShellRunPlayer::finished);
        player.runShell(row.run);
        // Holds even for a run without entries: the end is noticed by a step, not by runShell.
        EXPECT_TRUE(player.isPlaying());

        // Grows along with the steps and is compared whole each time, so a command sent too early,
        // twice or out of order fails at the step that sent it.
        QStringList expected;
        for (int i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            target.nextOutput = QString::fromUtf8(step.output);
            target.waiting = step.waiting;
            // The event loop is not turned in this test, so no timer can slip in a step between
            // these calls.
            player.donextruncommand();
            if (step.sends)
                expected.append(QString::fromUtf8(step.sends));
            EXPECT_EQ(target.sent, expected) << "step " << i;
            EXPECT_EQ(player.isPlaying(), step.playingAfter) << "step " << i;
        }
        // The end is reported once, and the index is back at the start for the next run.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(player.runShellIndex(), 0);
    }
}

TEST(ShellRunPlayer, RunRestartsWithTheRunGivenThen) {
    FakeTarget target;
    ShellRunPlayer player(target, nullptr);
    player.runShell(run({{QStringLiteral("a1"), true}, {QStringLiteral("a2"), true}}));
    player.donextruncommand();
    // "a2" is still unsent here. Loading a run starts again at its first entry and forgets the
    // rest of the old one.
    player.runShell(run({{QStringLiteral("b1"), true}, {QStringLiteral("b2"), false}}));
    player.donextruncommand();
    player.donextruncommand();
    EXPECT_EQ(target.sent, (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("b2")}));

    // No Shell Run to play: nothing starts, and the playback under way ends at its next step.
    player.runShell(run({{QStringLiteral("c1"), true}, {QStringLiteral("c2"), true}}));
    player.donextruncommand();
    player.runShell(std::nullopt);
    player.donextruncommand();
    EXPECT_FALSE(player.isPlaying());
    // "c2" was next in line, so "c1" as the last command shows that the playback ended without
    // sending it.
    EXPECT_EQ(target.sent.last(), QStringLiteral("c1"));

    FakeTarget idleTarget;
    ShellRunPlayer idle(idleTarget, nullptr);
    idle.runShell(std::nullopt);
    EXPECT_FALSE(idle.isPlaying());
}

TEST(ShellRunPlayer, ShortcutsAreExpandedAndEveryPlaybackHoldsWhileAPromptIsOpen) {
    TempLibrary lib;
    addExpansion(*lib, QStringLiteral("greet"), QStringLiteral("echo hello $1"));
    addExpansion(*lib, QStringLiteral("where"), QStringLiteral("pwd"));

    ScriptedPrompter prompter;
    prompter.answers = {{QStringLiteral("$1"), QStringLiteral("world")}};
    FakeTarget target;
    FakeTarget otherTarget;
    // Two players with targets of their own, like two windows. They share the prompter, but the
    // hold goes by PlaceholderPrompter::anyOpen(), which is static and so covers both.
    ShellRunPlayer player(target, &lib.database(), &prompter);
    ShellRunPlayer other(otherTarget, &lib.database(), &prompter);
    // The blanks around "where" do not keep it from being found as a shortcut: it goes out as
    // "pwd".
    player.runShell(
        run({{QStringLiteral("  where "), true}, {QStringLiteral("greet"), true}, {QStringLiteral("ls"), true}}));
    other.runShell(run({{QStringLiteral("date"), true}}));

    // The steps that fire while the prompt is open, in this window and in another, send nothing.
    prompter.whileOpen = [&] {
        EXPECT_TRUE(PlaceholderPrompter::anyOpen());
        target.nextOutput = QStringLiteral("output meanwhile");
        // Enters the player again while its own step waits for the answer. Without the hold, this
        // step could ask a second time or send "ls" ahead of the greeting.
        player.donextruncommand();
        other.donextruncommand();
        EXPECT_TRUE(target.nextOutput.isEmpty()) << "the held step still shows pending output";
    };
    // The first step expands "where", which has no placeholder and asks nothing. The second needs
    // a value for $1, so it opens the prompt and runs whileOpen inside it.
    player.donextruncommand();
    player.donextruncommand();
    EXPECT_FALSE(PlaceholderPrompter::anyOpen());
    EXPECT_EQ(prompter.asked, 1);
    EXPECT_EQ(target.sent, (QStringList{QStringLiteral("pwd"), QStringLiteral("echo hello world")}));
    EXPECT_TRUE(otherTarget.sent.isEmpty());

    // The hold only delays: each player goes on with the entry it had reached, and nothing is
    // skipped.
    player.donextruncommand();
    other.donextruncommand();
    EXPECT_EQ(target.sent.last(), QStringLiteral("ls"));
    EXPECT_EQ(otherTarget.sent, QStringList{QStringLiteral("date")});
}

TEST(ShellRunPlayer, APlaybackEndedWhileItsPromptIsOpenSendsNothing) {
    TempLibrary lib;
    addExpansion(*lib, QStringLiteral("greet"), QStringLiteral("echo hello $1"));
    const QString greet = run({{QStringLiteral("greet"), true}, {QStringLiteral("ls"), true}});

    // Stopped (the window closing), or the player gone with its window.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        ScriptedPrompter prompter;
        FakeTarget target;
        auto player = std::make_unique<ShellRunPlayer>(target, &lib.database(), &prompter);
        player->runShell(greet);
        prompter.whileOpen = [&] {
            // reset() destroys the player while its donextruncommand is still running. Once ask()
            // returns, that step must learn that the player is gone before it touches a member.
            if (destroy)
                player.reset();
            else
                player->stop();
        };
        // The call goes through a plain pointer because the unique_ptr may be emptied during it.
        // In the destroyed case this pointer dangles afterwards and must not be used again.
        ShellRunPlayer* const playing = player.get();
        playing->donextruncommand();
        EXPECT_TRUE(target.sent.isEmpty());
        // Empty in the destroyed case, where the target is all that is left to check.
        if (player) {
            EXPECT_FALSE(player->isPlaying());
        }
    }
}

TEST(ShellRunPlayer, PlaysIntoARealShellInOrderAndHonoursWaits) {
    // Declared before the player that sends to it, so it is destroyed after the player.
    ShellDriver driver;
    QString output;
    QObject::connect(&driver, &ShellDriver::output, &driver, [&](const QString& text) { output += text; });
    ShellRunPlayer player(driver, nullptr);
    // The player makes its own steps in this test, and a short interval keeps the playback quick.
    player.setStepInterval(20);
    QSignalSpy finished(&player, &ShellRunPlayer::finished);

    // Each command is read on its own: quotes, substitutions, ";" and "#" in one do not reach into the next.
    player.runShell(
        run({{QStringLiteral(R"sh(printf '[%s]' "a  b" '$(echo no)' "$(echo yes)" 'x;y' "#z"; echo)sh"), true},
             {QStringLiteral("echo second"), false},
             // The driver drops what it is sent during a wait: "third" shows the playback held it.
             {QStringLiteral("{wait:150}"), true},
             {QStringLiteral("echo third"), true}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    // finished means that the last command has been sent, not that the shell has run it, so its
    // output needs a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.contains(QStringLiteral("third\n")); }, 10000));
    const qsizetype first = output.indexOf(QStringLiteral("[a  b][$(echo no)][yes][x;y][#z]\n"));
    const qsizetype second = output.indexOf(QStringLiteral("second\n"));
    const qsizetype third = output.indexOf(QStringLiteral("third\n"));
    // indexOf gives -1 for text that is missing. With the first position at 0 or more, the two
    // comparisons below prove both the order and that all three texts are present.
    EXPECT_GE(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_FALSE(player.isPlaying());
}
