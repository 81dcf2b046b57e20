#include "markdown/PatternScan.h"

#include "QStringPrinter.h"
#include "platform/RegEx.h"

#include <gtest/gtest.h>

namespace {

RegExOptions noEmptyMatch() {
    RegExOptions options;
    options.matchEmpty = false;
    return options;
}

// Backtracks exponentially on a long run of "a" that no "b" follows; with a low match limit the
// engine soon gives up there.
const QString runaway = QStringLiteral("(*LIMIT_MATCH=20000)(a|aa)+b");
const QString runawayRun = QString(30, QLatin1Char('a')) + QLatin1Char('c');

QString emoji() {
    return QString::fromUtf8("\xF0\x9F\x98\x80");
}

} // namespace

TEST(PatternScan, ContinuingScanReplacesEachHitInPlaceAndNeverRescans) {
    // Copies of a hit elsewhere keep their own text; what a replacement writes is not searched.
    QString text = QStringLiteral("ab AB ab");
    const RegEx re(QStringLiteral("ab"), noEmptyMatch());
    EXPECT_EQ(PatternScan::continuing(text, re, [](const QString& hit) { return QStringLiteral("<") + hit + ">ab"; }),
              0);
    EXPECT_EQ(text, QStringLiteral("<ab>ab <AB>ab <ab>ab"));

    QString none = QStringLiteral("xyz");
    PatternScan::continuing(none, re, [](const QString&) { return QStringLiteral("!"); });
    EXPECT_EQ(none, QStringLiteral("xyz"));
}

TEST(PatternScan, RestartingScanPairsAMarkerWithTheReplacement) {
    // The new search starts in front of the replacement, so the outer backticks pair around it.
    QString text = QStringLiteral("```x```");
    const RegEx re(QStringLiteral("`[^`]+`"), noEmptyMatch());
    const auto code = [](const QString& hit) {
        QString inner = hit;
        return QStringLiteral("<c>") + inner.replace(QLatin1Char('`'), QLatin1Char(' ')).trimmed() + "</c>";
    };
    EXPECT_EQ(PatternScan::restarting(text, re, code), 0);
    EXPECT_EQ(text, QStringLiteral("<c><c><c>x</c></c></c>"));

    // Spans after the first are still found from each restart point.
    QString spans = QStringLiteral("`a` and `b` then `c`");
    PatternScan::restarting(spans, re, code);
    EXPECT_EQ(spans, QStringLiteral("<c>a</c> and <c>b</c> then <c>c</c>"));
}

TEST(PatternScan, RestartingScanHandlesLongTextsWithManyHits) {
    // Enough splices to need the buffer to grow several times, with hits up to the very end.
    QString text;
    QString expected;
    for (int i = 0; i < 20000; ++i) {
        text += QStringLiteral("x`") + QString::number(i) + QLatin1Char('`');
        expected += QStringLiteral("x<code>") + QString::number(i) + QStringLiteral("</code>");
    }
    const RegEx re(QStringLiteral("`[0-9]+`"), noEmptyMatch());
    PatternScan::restarting(text, re, [](const QString& hit) {
        return QStringLiteral("<code>") + hit.mid(1, hit.size() - 2) + QStringLiteral("</code>");
    });
    EXPECT_EQ(text, expected);
}

TEST(PatternScan, RestartPointCountsUtf8BytesAndLandsOnACharacterStart) {
    const QString e = emoji(); // 4 UTF-8 bytes, 2 UTF-16 units
    const struct {
        QString text;
        qsizetype end;
        qsizetype bytes;
        qsizetype expected;
    } cases[] = {
        {QStringLiteral("abcdef"), 6, 3, 3},       {QStringLiteral("abc"), 3, 10, 0},
        {QStringLiteral("ab\u00e9"), 3, 2, 2},     // é is 2 bytes
        {QStringLiteral("a\u00e9b"), 3, 2, 1},     // 1 + part of é: back to its start
        {QStringLiteral("a") + e + "bc", 5, 3, 1}, // into the emoji: back to its start
        {QStringLiteral("a") + e + "bc", 5, 6, 1}, // exactly the emoji and "bc"
        {QStringLiteral("a") + e + "bc", 5, 7, 0}, {QStringLiteral("x\u20acy"), 3, 3, 1}, // € is 3 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternScan::startBefore(c.text, c.end, c.bytes), c.expected) << c.text.toStdString();
    EXPECT_EQ(PatternScan::utf8Length(QStringLiteral("a\u00e9\u20ac") + e), 1 + 2 + 3 + 4);
}

TEST(PatternScan, EngineFailuresAreSteppedOverNotTheEndOfTheScan) {
    const RegEx re(runaway, noEmptyMatch());
    const auto mark = [](const QString& hit) {
        return QStringLiteral("#") + QString::number(hit.size());
    };
    const QString text = QStringLiteral("ab ") + runawayRun + QStringLiteral(" aab ab");
    const QString expected = QStringLiteral("#2 ") + runawayRun + QStringLiteral(" #3 #2");

    QString continuing = text;
    EXPECT_GT(PatternScan::continuing(continuing, re, mark), 0);
    EXPECT_EQ(continuing, expected);

    QString restarting = text;
    EXPECT_GT(PatternScan::restarting(restarting, re, mark), 0);
    EXPECT_EQ(restarting, expected);

    int failures = 0;
    const RegExMatch m = PatternScan::findSkippingFailures(re, text, 3, failures);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.subExpression(), QStringLiteral("aab"));
    EXPECT_GT(failures, 0);

    // A pattern that does not compile finds nothing, once.
    failures = 0;
    EXPECT_FALSE(PatternScan::findSkippingFailures(RegEx(QStringLiteral("(")), text, 0, failures).hasMatch());
    EXPECT_EQ(failures, 1);
}
