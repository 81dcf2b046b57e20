#pragma once

#include "expansion/PlaceholderPrompter.h"
#include "support/TempLibrary.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

namespace expander_test {

// A stored expansion: its shortcut, text and caret offset as the expansion editor saves them.
struct Stored {
    QString shortcut;
    QString text;
    QString cursor = QStringLiteral("-1");
};

// Adds the expansions in order and answers their row ids.
inline QStringList store(SnippetsDatabase& db, const QList<Stored>& expansions) {
    QStringList ids;
    for (const Stored& e : expansions) {
        const auto entry = db.newExpansionRecord();
        EXPECT_TRUE(entry.has_value());
        if (!entry)
            continue;
        EXPECT_TRUE(db.updateExpansionRecord(e.shortcut, e.shortcut, e.text, e.cursor, entry->second));
        ids.append(entry->second);
    }
    return ids;
}

// Answers every prompt with fixed values and notes what it was shown.
class FakePrompter : public PlaceholderPrompter {
public:
    QMap<QString, QString> answers;
    bool copyToClipboard = false;
    int asked = 0;
    QString sample;
    QStringList keys;
    QStringList valuesShown;
    bool openWhileAsked = false;

    PlaceholderAnswer ask(const QString& text, const QMap<QString, QString>& sourceData) override {
        ++asked;
        sample = text;
        keys = sourceData.keys();
        valuesShown = sourceData.values();
        openWhileAsked = PlaceholderPrompter::anyOpen();
        return {answers, copyToClipboard};
    }
};

// 4 March 2025, 09:05:07, shown in British short forms: "04/03/2025" and "09:05".
inline QDateTime fixedNow() {
    return QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7));
}

class BritishLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace expander_test
