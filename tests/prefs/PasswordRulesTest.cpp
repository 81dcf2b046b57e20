/*
 * Holds password entries and backup names to their rules without starting the program.
 * encryptionPasswordProblem answers a pair of entries with a message or nothing; SecretKey ignores
 * outer blanks in the same way when it compares an entry. Backup names are built from fixed times,
 * not from the clock.
 */
#include "prefs/PasswordRules.h"

#include "platform/SecretKey.h"
#include "prefs/BackupName.h"

#include <QLocale>
#include <gtest/gtest.h>

// A blank password is reported before a mismatch: "\t \n" against "x" gives the empty message.
// Blanks inside an entry count, so "sec ret" and "secret" differ.
TEST(PasswordRules, EntriesAreJudgedWithoutTheBlanksAtEitherEnd) {
    const QString empty = QStringLiteral("Password field is empty\n\nThe Password field cannot be left blank.");
    const QString different = QStringLiteral("Please, type the same password in both textfields.");
    const struct {
        QString password;
        QString confirmation;
        std::optional<QString> problem;
    } cases[] = {
        {QString(), QString(), empty},
        {QStringLiteral("   "), QStringLiteral("   "), empty},
        {QStringLiteral("\t \n"), QStringLiteral("x"), empty},
        {QStringLiteral("secret"), QStringLiteral("Secret"), different},
        {QStringLiteral("secret"), QString(), different},
        {QStringLiteral("sec ret"), QStringLiteral("secret"), different},
        {QStringLiteral(" secret "), QStringLiteral("secret"), std::nullopt},
        {QStringLiteral("pässwörd"), QStringLiteral("pässwörd"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.password + QStringLiteral(" / ") + c.confirmation).toStdString());
        EXPECT_EQ(encryptionPasswordProblem(c.password, c.confirmation), c.problem);
    }
}

TEST(PasswordRules, AnEntryStandsForTheKeyWithoutItsOuterBlanksAndInItsLetterCase) {
    const SecretKey key = SecretKey::fromEntry(QStringLiteral("  Secret\t"));
    EXPECT_TRUE(key.matches(QStringLiteral("Secret")));
    EXPECT_TRUE(key.matchesEntry(QStringLiteral(" Secret ")));
    EXPECT_FALSE(key.matchesEntry(QStringLiteral("secret")));
    EXPECT_FALSE(key.matchesEntry(QStringLiteral("Secre")));
    EXPECT_FALSE(key.matchesEntry(QString()));
}

TEST(BackupName, IsTheLocalDateAndTimeWithDashesWhateverTheLocale) {
    const QLocale before;
    // Egyptian Arabic may write other digits, which the exact texts below would show.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(proposedBackupName(QDateTime(QDate(2016, 3, 1), QTime(18, 5, 9))),
              QStringLiteral("Verbatix Backup 2016-03-01 18-05-09"));
    EXPECT_EQ(proposedBackupName(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))),
              QStringLiteral("Verbatix Backup 2024-12-31 00-00-00"));
    // A process-wide setting, put back for later tests; the checks above are EXPECT, so a failure
    // still gets here.
    QLocale::setDefault(before);
}
