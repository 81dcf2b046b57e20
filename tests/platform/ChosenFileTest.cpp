// Where a write at a chosen name lands: the user's own links followed as the kernel follows them, another user's
// refused, and an opened file told apart by its folder.
#include "platform/ChosenFile.h"

#include "support/AnotherUser.h"
#include "support/SharedFolder.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

// The links are planted before anything they lead to exists: neither inner/file nor
// inner/deeper/file is created. The resolver therefore has to work out a landing place from the
// link texts alone, as it must for a file about to be written.
TEST(ChosenFile, FollowsTheUsersOwnLinksAsTheKernelDoes) {
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("inner/deeper")));
    // An ASSERT inside a lambda returns from the lambda only, so a link that could not be planted
    // is reported here while the test goes on to the cases below.
    const auto link = [&](const char* at, const char* target) {
        ASSERT_TRUE(
            SharedFolder::plantLink(folder.filePath(QString::fromUtf8(at)), QString::fromUtf8(target), ::geteuid()));
    };
    link("relative", "inner/file");
    link("inner/up", "../inner/deeper/file");
    // Two steps in one name: chain leads to inner/up, whose text "../inner/deeper/file" is then
    // read from inner. The expected path keeps the ".." as written, so the comparison is with the
    // joined text and not with a shortened path.
    link("chain", "inner/up");
    link("absolute", QFile::encodeName(folder.filePath(QStringLiteral("inner/deeper/end"))).constData());
    link("loop-a", "loop-b");
    link("loop-b", "loop-a");
    const struct {
        const char* chosen;
        QString path; // where it lands, empty when refused
    } cases[] = {
        {"plain", folder.filePath(QStringLiteral("plain"))},
        {"relative", folder.filePath(QStringLiteral("inner/file"))},
        // A relative target is read from the link's own folder, not the chosen name's or the working folder.
        {"chain", folder.filePath(QStringLiteral("inner/../inner/deeper/file"))},
        {"absolute", folder.filePath(QStringLiteral("inner/deeper/end"))},
        {"loop-a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const ChosenFile::Destination destination = ChosenFile::resolve(folder.filePath(QString::fromUtf8(c.chosen)));
        // The looping pair has no landing place, so the refusal is checked instead, and it names
        // the link that was chosen, not the one where following stopped.
        if (c.path.isEmpty()) {
            EXPECT_EQ(destination.refusal, QStringLiteral("\"%1\" leads through too many symbolic links")
                                               .arg(folder.filePath(QString::fromUtf8(c.chosen))));
        } else {
            EXPECT_EQ(destination.path, c.path);
            EXPECT_EQ(destination.refusal, QString());
        }
    }
}

TEST(ChosenFile, RefusesALinkOfAnotherUserWhereverItIsInTheChain) {
    // Giving a link to another owner takes root, so an ordinary run skips the test.
    if (!AnotherUser::available())
        GTEST_SKIP() << "planting a link of another user needs root";
    TempFolder folder;
    const QString theirs = folder.filePath(QStringLiteral("theirs"));
    const QString mine = folder.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(SharedFolder::plantLink(theirs, QStringLiteral("elsewhere"), AnotherUser::uid));
    ASSERT_TRUE(SharedFolder::plantLink(mine, QStringLiteral("theirs"), ::geteuid()));
    for (const QString& chosen : {theirs, mine}) {
        SCOPED_TRACE(chosen.toStdString());
        // Both choices are refused with the same text. For "mine" the first step is the user's own
        // and is followed, and the message then names "theirs", the link that caused the refusal.
        EXPECT_EQ(ChosenFile::resolve(chosen).refusal,
                  QStringLiteral("\"%1\" is a symbolic link owned by another user (nobody); nothing is written "
                                 "through it")
                      .arg(theirs));
    }
}

TEST(ChosenFile, AnOpenedFileIsBesideTheNameOnlyInTheSameFolder) {
    TempFolder here;
    TempFolder elsewhere;
    // A file opened with O_TMPFILE has no directory entry, so its folder has to be told from the
    // descriptor and not from a file name.
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "an unnamed file" : "a named file");
        const QByteArray folder = QFile::encodeName(here.path());
        // O_TMPFILE takes the folder itself as the path, while the other branch creates an entry
        // in it. That entry is called "named" and the question is asked about "target", so the
        // answer rests on the folder and not on equal names.
        const int descriptor = unnamed ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                                       : ::open((folder + "/named").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        EXPECT_TRUE(ChosenFile::openedBeside(descriptor, here.filePath(QStringLiteral("target"))));
        // The last part of the name is the same as in the line above; the folder differs, and that
        // alone turns the answer.
        EXPECT_FALSE(ChosenFile::openedBeside(descriptor, elsewhere.filePath(QStringLiteral("target"))));
        ::close(descriptor);
    }
}
