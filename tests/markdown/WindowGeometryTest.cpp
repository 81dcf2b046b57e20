/*
 * Pins the text form of a window frame: top, left, width and height, so the first two numbers
 * stand the other way round than in QRect. Odd or missing fields still give a frame.
 */
#include "markdown/WindowGeometry.h"

#include <gtest/gtest.h>

TEST(WindowGeometry, ReadsEachFieldAsTheNumberAtItsStart) {
    // A field gives the number at its start, so "7.9" is 7 and "1e2" is 100. Without one, as in
    // "a" or " 5" with its blank, it is 0, and 1e300 is held at 1000000.
    const struct {
        const char* text;
        QRect frame; // left, top, width, height
    } cases[] = {
        {"100,200,800,600", QRect(200, 100, 800, 600)},
        {"-20,-30,640,480", QRect(-30, -20, 640, 480)},
        {"10,20", QRect(20, 10, 0, 0)},
        {"", QRect(0, 0, 0, 0)},
        {"a,b,c,d", QRect(0, 0, 0, 0)},
        {"12px,7.9,+5,1e2", QRect(7, 12, 5, 100)},
        {" 5,6,7,8", QRect(6, 0, 7, 8)},
        {"1,2,3,4,5", QRect(2, 1, 3, 4)},
        {"99999999999999999999,0,1e300,-1e300", QRect(0, 1000000, 1000000, -1000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QRect frame = WindowGeometry::fromText(QString::fromLatin1(c.text));
        EXPECT_EQ(frame.left(), c.frame.left());
        EXPECT_EQ(frame.top(), c.frame.top());
        EXPECT_EQ(frame.width(), c.frame.width());
        EXPECT_EQ(frame.height(), c.frame.height());
    }
}

TEST(WindowGeometry, WritesTopLeftWidthHeight) {
    EXPECT_EQ(WindowGeometry::toText(QRect(200, 100, 800, 600)), QStringLiteral("100,200,800,600"));
    EXPECT_EQ(WindowGeometry::toText(QRect(-5, -7, 600, 400)), QStringLiteral("-7,-5,600,400"));
    const QRect frame(13, 17, 701, 433);
    EXPECT_EQ(WindowGeometry::fromText(WindowGeometry::toText(frame)), frame);
}
