// Where a backup lands: never through a link another user planted at the chosen name; through the user's own
// links as before.
#include "LockTestSupport.h"
#include "app/App.h"
#include "prefs/wBackupWindow.h"
#include "store/SnippetsDatabase.h"
#include "support/AnotherUser.h"
#include "support/SharedFolder.h"
#include "support/TempFolder.h"
#include "ui/MenuCommands.h"
#include "ui/UserMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BackupTarget : public LockFixture {
protected:
    void SetUp() override {
        LockFixture::SetUp();
        driver.ignoredNames << QStringLiteral("wBackupWindow");
        putPlainLibrary();
        startApp();
    }
    // File ▸ Backup… to the chosen name, answering Yes when the dialog asks to replace; the sheet, or null.
    wBackupWindow* backUpTo(const QString& chosen, bool replaceQuestion) {
        driver.then(saveAs(chosen));
        if (replaceQuestion)
            driver.then(answerYes());
        EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileBackup…")));
        return qobject_cast<wBackupWindow*>(app->wBackUp.data());
    }
};

} // namespace

// The other user's link at the chosen name, to a missing file of its own, to an existing one (Yes at "replace?"),
// or behind a link of the user's own: the backup does not start, and a window names the link and its owner.
TEST_F(BackupTarget, NoBackupIsWrittenThroughALinkOfAnotherUser) {
    if (!AnotherUser::available())
        GTEST_SKIP() << "planting a link of another user needs root";
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const RealMessageBoxes boxes;
    using Plant = SharedFolder::Plant;
    // What the other user's folder holds: only the files it had.
    QStringList othersHold;
    for (const auto& p : SharedFolder::plants) {
        SCOPED_TRACE(p.name);
        const QString stem = QString::number(int(p.plant));
        const QString chosen = shared.filePath(stem + QStringLiteral("-backup"));
        const QString theirs = shared.othersFilePath(stem + QStringLiteral("-theirs"));
        const QString planted =
            SharedFolder::plantOthersLink(p.plant, chosen, shared.filePath(stem + QStringLiteral("-relay")), theirs);
        ASSERT_FALSE(planted.isEmpty());

        QString told;
        driver.then(saveAs(chosen));
        if (p.plant == Plant::ToExistingFile)
            driver.then(answerYes());
        driver.then([&told](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr) << window->objectName().toStdString();
            told = box->text();
            box->accept();
        });
        EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileBackup…")));
        QPointer<wBackupWindow> sheet = qobject_cast<wBackupWindow*>(app->wBackUp.data());
        EXPECT_EQ(sheet, nullptr) << "no backup starts";
        if (sheet)
            waitUntilGone(sheet);
        EXPECT_EQ(told, QStringLiteral("Backup Error\n\n\"%1\" is a symbolic link owned by another user (nobody); "
                                       "nothing is written through it")
                            .arg(planted));
        if (p.plant == Plant::ToExistingFile)
            EXPECT_EQ(readFile(theirs), QByteArray("theirs"));
        else
            EXPECT_FALSE(QFileInfo::exists(theirs));
        EXPECT_EQ(linkTarget(planted), theirs) << "the link itself is left as it was";
        if (p.plant == Plant::ToExistingFile)
            othersHold << QFileInfo(theirs).fileName();
        EXPECT_EQ(QDir(shared.othersFilePath({})).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  othersHold)
            << "no partial copy either";
        EXPECT_TRUE(app->database->multiUser());
        // A step left over would meet the next row's windows.
        if (driver.pending() != 0)
            FAIL() << "the refusal was not shown";
    }
}

// The user's own link in the shared folder is followed, as before: its target gets the backup, the link stays.
TEST_F(BackupTarget, ALinkOfTheUsersOwnIsFollowed) {
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    TempFolder own;
    const QString chosen = shared.filePath(QStringLiteral("mine"));
    const QString target = own.filePath(QStringLiteral("older-backup"));
    own.write(QStringLiteral("older-backup"), "an older backup");
    ASSERT_TRUE(SharedFolder::plantLink(chosen, target, ::geteuid()));

    QPointer<wBackupWindow> sheet = backUpTo(chosen, true);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntilGone(sheet));
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linkTarget(chosen), target);
    EXPECT_EQ(libraryContents(target, {}), libraryContents(libraryFile(), {}));
    EXPECT_FALSE(libraryContents(target, {}).isEmpty());
}
