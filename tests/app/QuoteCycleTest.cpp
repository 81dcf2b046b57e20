/*
 * Steps quotation cycles through next() and remaining(), each cycle built from a list string and a
 * seed, and checks the text of a four-number version. A list parts its entries with ### and an
 * entry's text from its credit with ##, so two tests split the built-in list themselves to learn
 * what to expect.
 */
#include "app/QuoteCycle.h"

#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(QuoteCycle, ShowsEveryQuotationOnceBeforeAnyRepeats) {
    const qsizetype entries = QuoteCycle::builtInList().split(QStringLiteral("###")).size();
    ASSERT_GE(entries, 2);
    for (quint32 seed : {1u, 2u, 77u}) {
        QuoteCycle cycle(QuoteCycle::builtInList(), seed);
        QSet<QString> shown;
        // The set drops duplicates, so its size reaches entries only if each call gave a different
        // quotation.
        for (qsizetype i = 0; i < entries; ++i)
            shown.insert(cycle.next());
        EXPECT_EQ(shown.size(), entries) << "seed " << seed;
        EXPECT_EQ(cycle.remaining(), 0);
        // The next one starts a fresh cycle of the same quotations.
        EXPECT_TRUE(shown.contains(cycle.next()));
        // The call just above already spent one quotation of the new cycle.
        EXPECT_EQ(cycle.remaining(), entries - 1);
    }
}

TEST(QuoteCycle, ShuffleOrderDependsOnTheSeed) {
    QuoteCycle first(QuoteCycle::builtInList(), 1);
    QuoteCycle second(QuoteCycle::builtInList(), 2);
    QStringList a, b;
    for (int i = 0; i < 5; ++i) {
        a << first.next();
        b << second.next();
    }
    EXPECT_NE(a, b);
}

TEST(QuoteCycle, EntryIsShownQuotedWithItsCreditOnTheNextLine) {
    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"Text here.##- Someone", "\"Text here.\"\n- Someone"},
        {"No credit at all", "\"No credit at all\"\n"},
        {"Odd##- A##extra field", "\"Odd\"\n- A"},
    };
    // With a single entry the seed cannot affect the result. A missing credit still leaves the
    // newline, and a third field is dropped.
    for (const auto& c : cases) {
        QuoteCycle cycle(QString::fromUtf8(c.entry), 1);
        EXPECT_EQ(cycle.next(), QString::fromUtf8(c.shown));
    }
}

TEST(QuoteCycle, BuiltInQuotationsHaveTextAndCredit) {
    for (const QString& entry : QuoteCycle::builtInList().split(QStringLiteral("###"))) {
        const QStringList fields = entry.split(QStringLiteral("##"));
        // Must stop here on failure, since fields[1] is read below.
        ASSERT_EQ(fields.size(), 2) << entry.toStdString();
        EXPECT_GE(fields[0].size(), 35) << entry.toStdString();
        EXPECT_LE(fields[0].size(), 94) << entry.toStdString();
        EXPECT_TRUE(fields[1].startsWith(QStringLiteral("- ")) || fields[1].startsWith(QStringLiteral("\u2013 ")))
            << entry.toStdString();
    }
}

TEST(QuoteCycle, VersionTextWritesAllFourNumbers) {
    EXPECT_EQ(versionText(2, 1, 0, 15), QStringLiteral("2.1.0.15"));
    EXPECT_EQ(versionText(1, 0, 0, 0), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(versionText(10, 20, 300, 4000), QStringLiteral("10.20.300.4000"));
}

} // namespace
