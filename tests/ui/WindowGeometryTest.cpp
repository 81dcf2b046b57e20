/*
 * Checks how a window frame is stored as text and turned back into a rectangle on a screen. The
 * text lists top, left, width and height, whereas QRect takes x before y, so the first two numbers
 * swap places between them. Reading is lenient and fills gaps with zero; placement is stricter and
 * replaces an unusable position or size separately.
 */
#include "ui/WindowGeometry.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowGeometry, ReadsEachFieldFromItsLeadingNumber) {
    // Digits are read up to the first other character, so "850.7" gives 850. Extra fields are
    // dropped, and a number too large for an int stops at 2147483647.
    const struct {
        const char* text;
        WindowGeometry frame;
    } cases[] = {
        {"100,200,900,500", {100, 200, 900, 500}},
        {"100,200", {100, 200, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"12px,x,850.7,364", {12, 0, 850, 364}},
        {" 5 , 6 ,7,8", {5, 6, 7, 8}},
        {"-40,-1280,850,364", {-40, -1280, 850, 364}},
        {"1,2,3,4,5,6", {1, 2, 3, 4}},
        {"99999999999,1,1,1", {2147483647, 1, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowGeometry::fromText(QString::fromLatin1(c.text)), c.frame) << c.text;
}

TEST(WindowGeometry, WritesTopLeftWidthHeight) {
    EXPECT_EQ((WindowGeometry{100, 200, 900, 500}).toText(), QStringLiteral("100,200,900,500"));
    const WindowGeometry frame{-3, 7, 850, 364};
    EXPECT_EQ(WindowGeometry::fromText(frame.toText()), frame);
}

TEST(WindowGeometry, OpensWithTheStoredFrameOnlyWhenItIsWholeLargeEnoughAndOnAScreen) {
    const QRect built(300, 200, 398, 445);
    const QSize minimum(200, 250);
    const QRect screen(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    // One bad dimension discards both: 150 is below the minimum width of 200, so 150 by 600
    // becomes the built 398 by 445 while the position stays. Likewise "12px,x" loses both
    // coordinates. Sizes above the maximum are cut to it. A left of 2000 lies on the second screen
    // and is kept, but 5000 is past its right edge at 3200, so the window moves to the corner of
    // the first.
    const struct {
        const char* stored;
        QSize maximum;
        QRect expected;
    } cases[] = {
        {"120,140,500,600", {32000, 32000}, {140, 120, 500, 600}},
        {"10,10,10,10", {32000, 32000}, {10, 10, 398, 445}},
        {"100,200,150,600", {32000, 32000}, {200, 100, 398, 445}},
        {"100,200,500,100", {32000, 32000}, {200, 100, 398, 445}},
        {"100,200", {32000, 32000}, {200, 100, 398, 445}},
        {"100,200,500", {32000, 32000}, {200, 100, 398, 445}},
        {"abc", {32000, 32000}, built},
        {"", {32000, 32000}, built},
        {"12px,x,850.7,364", {32000, 32000}, {300, 200, 850, 364}},
        {"x,y,700,500", {32000, 32000}, {300, 200, 700, 500}},
        {"0,0,99999,99999", {800, 900}, {0, 0, 800, 900}},
        {"-5000,-5000,500,600", {32000, 32000}, {0, 0, 500, 600}},
        {"100,5000,500,600", {32000, 32000}, {0, 0, 500, 600}},
        {"100,2000,500,600", {32000, 32000}, {2000, 100, 500, 600}},
        {"99999999999,99999999999,500,600", {32000, 32000}, {0, 0, 500, 600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowGeometry::placement(QString::fromLatin1(c.stored), built, minimum, c.maximum, {screen, second},
                                            screen),
                  c.expected)
            << c.stored;
    }
}

} // namespace
