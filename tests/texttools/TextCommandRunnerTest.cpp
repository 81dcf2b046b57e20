/*
 * Runs small pieces of work through a runner on another thread and checks how each run ends: Done
 * with its text, Failed with a reason, or Cancelled. A test starts the work, then settles the run
 * through finish(), wait(), polling the processing flag or destroying the runner. Semaphores
 * released from inside the work tell the test that it has really begun, so a cancel or a second
 * start meets a running command. Runners given the same flag exclude each other, and the flag has
 * to be clear again once a run has ended.
 */
#include "texttools/TextCommandRunner.h"

#include "support/QtPrinters.h"
#include "texttools/TextToolError.h"
#include "texttools/TextWorkers.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

using Outcome = TextCommandRunner::Outcome;

// Work that holds until the test lets it go, so the test can look at a running command.
struct Gate {
    // The work gives a permit to entered when it starts, then blocks on release until the test
    // gives one back. Taking entered first is what proves the command is running.
    QSemaphore entered;
    QSemaphore release;

    // The lambda keeps a pointer to this gate, so the gate must outlive the run. It ignores its
    // token, so cancel() alone cannot end it.
    TextCommandRunner::Work work(const QString& answer) {
        return [this, answer](const CancelToken&) {
            entered.release();
            release.acquire();
            return answer;
        };
    }
};

// Work that runs until cancelled, checking its token as the line loops do.
TextCommandRunner::Work untilCancelled(QSemaphore& entered) {
    return [&entered](const CancelToken& cancel) {
        entered.release();
        for (;;)
            cancel.throwIfCancelled();
        // Never reached, since the loop ends only by an exception, but it makes the lambda return
        // QString as Work requires.
        return QString();
    };
}

// Turns the event loop until the run reports its end, for at most 60 seconds, and then reads the
// result. The spy is connected before the state is checked, so a signal sent during the wait is
// recorded. A run that is already over skips the wait, which would otherwise sit out the whole
// timeout.
TextCommandRunner::Result finish(TextCommandRunner& runner) {
    QSignalSpy finished(&runner, &TextCommandRunner::finished);
    if (runner.isRunning()) {
        EXPECT_TRUE(finished.wait(60000));
    }
    return runner.result();
}

TEST(TextCommandRunner, GivesTheResultAndClearsTheFlag) {
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    ASSERT_TRUE(runner.start([](const CancelToken&) { return QStringLiteral("done"); }));
    const TextCommandRunner::Result result = finish(runner);
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.text, QStringLiteral("done"));
    EXPECT_FALSE(processing);
    EXPECT_FALSE(runner.isRunning());
}

TEST(TextCommandRunner, RefusesASecondCommandWhileOneRuns) {
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    TextCommandRunner other(processing);
    Gate gate;
    ASSERT_TRUE(runner.start(gate.work("first")));
    gate.entered.acquire();
    EXPECT_TRUE(processing);
    // Neither the busy runner nor another one sharing its flag may start; start() answers false
    // and the first run goes on undisturbed.
    EXPECT_FALSE(runner.start([](const CancelToken&) { return QStringLiteral("second"); }));
    EXPECT_FALSE(other.start([](const CancelToken&) { return QStringLiteral("other"); }));
    gate.release.release();
    EXPECT_EQ(finish(runner).text, QStringLiteral("first"));
    EXPECT_FALSE(processing);

    // Once it has ended, the next command runs.
    ASSERT_TRUE(other.start([](const CancelToken&) { return QStringLiteral("other"); }));
    EXPECT_EQ(finish(other).text, QStringLiteral("other"));
}

TEST(TextCommandRunner, ResultIsCompleteWhenTheFlagClears) {
    // The flag is the only thing a polling wait looks at; the text must be whole when it sees it clear.
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    // Five characters repeated 50000 times make 250000, and sorting equal lines must keep that
    // length, so a text read too early shows up as a wrong size.
    const QString text = QStringLiteral("line\n").repeated(50000);
    ASSERT_TRUE(runner.start([&text](const CancelToken& cancel) { return TextWorkers::sortLines(text, cancel); }));
    // No events are processed in this loop, so the flag has to be cleared without help from the
    // event loop. The acquire load pairs with a releasing store, making the result written before
    // it visible here.
    while (processing.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    const TextCommandRunner::Result result = runner.result();
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.text.size(), text.size());
    // Lets the runner deliver its end if that is still outstanding before the locals go away.
    finish(runner);
}

TEST(TextCommandRunner, CancelStopsTheWorkAndGivesNoText) {
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    QSemaphore entered;
    ASSERT_TRUE(runner.start(untilCancelled(entered)));
    // Without this the cancel could come before the work has begun, and the test would not show
    // that running work stops.
    entered.acquire();
    runner.cancel();
    const TextCommandRunner::Result result = finish(runner);
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_FALSE(processing);

    // Work that finished in spite of Cancel is dropped all the same.
    Gate gate;
    ASSERT_TRUE(runner.start(gate.work("late")));
    gate.entered.acquire();
    runner.cancel();
    gate.release.release();
    EXPECT_EQ(finish(runner).outcome, Outcome::Cancelled);
    EXPECT_TRUE(runner.result().text.isEmpty());
}

TEST(TextCommandRunner, FailingWorkEndsWithItsReasonAndNoText) {
    // Covers the kinds of exception work can throw, down to a plain int, which carries no text and
    // so gets a fixed reason.
    const struct {
        const char* name;
        TextCommandRunner::Work work;
        QString reason;
    } cases[] = {
        {"own error", [](const CancelToken&) -> QString { throw TextToolError(QStringLiteral("Bad pattern")); },
         QStringLiteral("Bad pattern")},
        {"library error", [](const CancelToken&) -> QString { throw std::runtime_error("boom"); },
         QStringLiteral("boom")},
        {"memory", [](const CancelToken&) -> QString { throw std::bad_alloc(); },
         QStringLiteral("There is not enough memory for this text.")},
        {"anything", [](const CancelToken&) -> QString { throw 42; },
         QStringLiteral("The command stopped on an unknown error.")},
    };
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    // The same runner serves the whole table, so each start also shows that the failure before it
    // left the runner usable.
    for (const auto& c : cases) {
        ASSERT_TRUE(runner.start(c.work)) << c.name;
        const TextCommandRunner::Result result = finish(runner);
        EXPECT_EQ(result.outcome, Outcome::Failed) << c.name;
        EXPECT_EQ(result.failure, c.reason) << c.name;
        EXPECT_TRUE(result.text.isEmpty()) << c.name;
        EXPECT_FALSE(processing) << c.name;
    }

    // A pattern the engine refuses fails the same way, with the engine's reason.
    ASSERT_TRUE(runner.start([](const CancelToken& cancel) {
        // The group in "(b" is never closed, so the pattern cannot compile.
        return TextWorkers::replaceAll(QStringLiteral("abc"), QStringLiteral("(b"), QStringLiteral("x"), false, cancel);
    }));
    const TextCommandRunner::Result result = finish(runner);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.failure.isEmpty());
    EXPECT_FALSE(processing);
}

TEST(TextCommandRunner, WaitSettlesARunAndALateNoticeLeavesTheNextAlone) {
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    QSignalSpy finished(&runner, &TextCommandRunner::finished);
    ASSERT_TRUE(runner.start([](const CancelToken&) { return QStringLiteral("one"); }));
    EXPECT_EQ(runner.wait().text, QStringLiteral("one"));
    // wait() has to report the end itself, because the test has not yet turned the event loop.
    EXPECT_EQ(finished.size(), 1);

    Gate gate;
    ASSERT_TRUE(runner.start(gate.work("two")));
    gate.entered.acquire();
    // The first run's thread notice arrives now; it must neither end nor block the second run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(runner.isRunning());
    EXPECT_EQ(finished.size(), 1);
    gate.release.release();
    EXPECT_EQ(finish(runner).text, QStringLiteral("two"));
    EXPECT_EQ(finished.size(), 2);
}

TEST(TextCommandRunner, DestroyingItCancelsRunningWork) {
    std::atomic<bool> processing{false};
    QSemaphore entered;
    {
        // The inner scope destroys the runner while its work still loops. The flag and the
        // semaphore are declared outside it because the work and the runner use them until then.
        TextCommandRunner runner(processing);
        ASSERT_TRUE(runner.start(untilCancelled(entered)));
        entered.acquire();
    }
    EXPECT_FALSE(processing);
}

TEST(TextCommandRunner, RunsAHundredThousandLines) {
    QStringList lines;
    // 7919 shares no factor with 100000, so the numbers 0 to 99999 each come up once, in mixed
    // order; the largest product, 791892081, still fits an int.
    for (int n = 0; n < 100000; ++n)
        lines << QStringLiteral("item %1").arg((n * 7919) % 100000);
    const QString text = lines.join('\n');
    std::atomic<bool> processing{false};
    TextCommandRunner runner(processing);
    ASSERT_TRUE(runner.start([&text](const CancelToken& cancel) {
        return TextWorkers::deleteDuplicatedLines(TextWorkers::sortLines(text, cancel), cancel);
    }));
    const TextCommandRunner::Result result = finish(runner);
    ASSERT_EQ(result.outcome, Outcome::Done);
    // With no duplicates to drop, 100000 lines remain, joined by 99999 line ends. They are sorted
    // as text, so "item 10" comes before "item 2".
    EXPECT_EQ(result.text.count('\n'), 99999);
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("item 0\nitem 1\nitem 10\n")));
}

} // namespace
