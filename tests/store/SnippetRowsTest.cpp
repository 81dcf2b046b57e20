#include "store/SnippetRows.h"

#include <QList>
#include <gtest/gtest.h>
#include <random>

// The compact rows against the plain pairs they stand for, through long runs of the changes the list makes:
// titles replaced by shorter, longer and equal ones, rows added and removed, enough of them that the buffer is
// compacted again and again.
TEST(SnippetRows, AnswerAsThePairsTheyHoldThroughEveryChange) {
    std::mt19937 random(7);
    const auto title = [&random](int longest) {
        QString text;
        const int length = std::uniform_int_distribution<int>(0, longest)(random);
        for (int i = 0; i < length; ++i)
            text += QChar(std::uniform_int_distribution<int>(0x20, 0x4FF)(random));
        return text;
    };
    QList<SnippetListEntry> expected;
    SnippetRows rows;
    qint64 nextID = 1;
    for (int step = 0; step < 20000; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        if (expected.isEmpty() || action < 3) {
            const QString text = title(step % 97 == 0 ? 5000 : 40);
            expected.append({QString::number(nextID), text});
            rows.append(nextID++, text);
        } else {
            const qsizetype row = std::uniform_int_distribution<qsizetype>(0, expected.size() - 1)(random);
            if (action < 5) {
                expected.removeAt(row);
                rows.removeAt(row);
            } else if (action < 7) {
                // A title made from another row's, read straight out of the rows.
                const qsizetype other = std::uniform_int_distribution<qsizetype>(0, expected.size() - 1)(random);
                const QString source = rows.titleAt(other);
                expected[row].second = source + source;
                rows.setTitle(row, QString(source + source));
            } else {
                const QString text = title(action == 9 ? 3000 : 60);
                expected[row].second = text;
                rows.setTitle(row, text);
            }
        }
        ASSERT_EQ(rows.size(), expected.size()) << "step " << step;
        if (step % 251 == 0 || step > 19900) {
            ASSERT_EQ(rows.entries(), expected) << "step " << step;
        }
    }
    EXPECT_EQ(rows.entries(), expected);
    for (qsizetype row = 0; row < expected.size(); ++row)
        ASSERT_EQ(rows.rowForID(expected[row].first.toLongLong()), row);
    EXPECT_EQ(rows.rowForID(nextID), -1);
    EXPECT_EQ(SnippetRows(expected).entries(), expected);
}

TEST(SnippetRows, ATitleTakenFromTheRowsThemselvesIsCopiedBeforeTheyGrow) {
    SnippetRows rows;
    rows.append(1, QStringLiteral("first"));
    for (qint64 id = 2; id < 200; ++id)
        rows.append(id, rows.titleAt(id - 2)); // each append may move the buffer the title is read from
    rows.setTitle(0, rows.titleAt(0).mid(1));  // shorter, in place
    rows.setTitle(1, rows.titleAt(1));         // the same
    for (qsizetype row = 0; row < rows.size(); ++row)
        ASSERT_EQ(rows.titleAt(row), row == 0 ? QStringLiteral("irst") : QStringLiteral("first")) << row;
    rows.setTitle(5, rows.titleAt(5).repeated(1000));
    EXPECT_EQ(rows.titleAt(5), QStringLiteral("first").repeated(1000));
    EXPECT_EQ(rows.titleAt(6), QStringLiteral("first"));
}
