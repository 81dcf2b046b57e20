/*
 * Checks how WindowGeometry reads a frame from comma-separated text and writes it back. Fields
 * missing from the text become 0, fields after the fourth are dropped, and a written frame reads
 * back equal.
 */
#include "mainwindow/WindowGeometry.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowGeometry, ReadsEachFieldFromItsLeadingNumber) {
    const struct {
        // "850.7" gives 850 and "x" gives 0, while 99999999999 stops at 2147483647, the largest
        // int.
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

} // namespace
