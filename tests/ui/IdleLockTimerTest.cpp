/*
 * Pins down how a preference text becomes a countdown period, and how enabling, activity and
 * expiry switch the countdown on and off. setEnabled(true) starts it, and reset() can start it
 * again after it has fired, but not before it was enabled or once it is disabled. The firing test
 * needs events to be processed, which the signal spy does while it waits.
 */
#include "ui/IdleLockTimer.h"

#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(IdleLockTimer, PeriodFollowsThePreferenceInMinutes) {
    // Whole minutes from 1 to 999 are multiplied by 60000, so "10" gives 600000. Other text falls
    // back to five minutes, 300000.
    const struct {
        const char* idle;
        int period;
    } cases[] = {
        {"", 300000},     {"0", 300000},   {"1", 60000},      {"10", 600000},    {"999", 59940000},
        {"1000", 300000}, {"-5", 300000},  {"abc", 300000},   {"5x", 300000},    {"2.5", 300000},
        {" 7 ", 420000},  {"007", 420000}, {"99999", 300000}, {"35792", 300000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdleLockTimer::periodForPreference(QString::fromLatin1(c.idle)), c.period) << '"' << c.idle << '"';
}

TEST(IdleLockTimer, ResetRestartsAnArmedCountdownButNotAStoppedOne) {
    IdleLockTimer timer;
    timer.setPeriod(60000);
    EXPECT_FALSE(timer.isCounting());
    timer.reset();
    EXPECT_FALSE(timer.isCounting()) << "activity must not arm a timer that was never started";

    timer.setEnabled(true);
    EXPECT_TRUE(timer.isCounting());
    timer.setEnabled(false);
    timer.reset();
    EXPECT_FALSE(timer.isCounting()) << "a stopped lock timer stays stopped through activity";
}

TEST(IdleLockTimer, FiresOnceAndActivityArmsItAgain) {
    IdleLockTimer timer;
    QSignalSpy fired(&timer, &IdleLockTimer::action);
    timer.setPeriod(10);
    timer.setEnabled(true);
    ASSERT_TRUE(fired.wait(2000));
    EXPECT_FALSE(timer.isCounting()) << "single shot";
    timer.reset();
    EXPECT_TRUE(timer.isCounting());
    ASSERT_TRUE(fired.wait(2000));
    EXPECT_EQ(fired.count(), 2);
}

} // namespace
