// Work folders in the program's private folder: private, removed when done, and after a killed run by the next start,
// never while a running program holds them.
#include "platform/PrivateFolder.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Lists hidden and system entries too, so that nothing left in a folder escapes the comparison,
// and sorts by name to give a fixed order.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Points XDG_RUNTIME_DIR at a temporary folder for the length of a test, since work folders are
// made below it. The variable belongs to the whole process, so the earlier value is put back
// afterwards.
class PrivateWorkFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_previousRuntime); }

    TempFolder m_runtime;
    QByteArray m_previousRuntime;
};

} // namespace

TEST_F(PrivateWorkFolder, OnlyFoldersNoProgramHoldsAreRemoved) {
    // Held by pointer so that the test can end its life at a chosen moment, after the cleanup has
    // been checked.
    auto held = std::make_unique<PrivateFolder::WorkFolder>(QStringLiteral("export"));
    ASSERT_TRUE(held->isValid());
    const QFileInfo heldInfo(held->path());
    EXPECT_EQ(heldInfo.absolutePath(), m_runtime.path());
    EXPECT_TRUE(heldInfo.fileName().startsWith(QLatin1String("verbatix-export-")));
    // sizeof counts the closing null, hence the minus one: 16 characters of prefix and 6 random
    // ones make 22.
    EXPECT_EQ(heldInfo.fileName().size(), int(sizeof("verbatix-export-XXXXXX")) - 1);
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(held->path()).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0700u);
    {
        QFile page(held->filePath(QStringLiteral("page.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("decrypted");
    }

    // What a killed run left, and what is not ours to remove.
    const QDir runtime(m_runtime.path());
    // Has the right prefix and six letters or digits, and no program holds it, so it must go. The
    // folder inside it means that an empty-folder removal would not be enough.
    ASSERT_TRUE(runtime.mkpath(QStringLiteral("verbatix-export-Ab12Cd/inner")));
    m_runtime.write(QStringLiteral("verbatix-export-Ab12Cd/page.html"), "decrypted");
    TempFolder elsewhere;
    elsewhere.write(QStringLiteral("kept"), "not ours");
    // The name fits but it is a link. Neither the link nor what it leads to may be removed.
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.filePath(QStringLiteral("verbatix-export-Ln12Ln"))));
    // One near miss for each part of the name: another purpose, five characters, seven characters,
    // and a dash among the six.
    const QStringList notOurs = {QStringLiteral("verbatix-backup-Ab12Cd"), QStringLiteral("verbatix-export-Ab12C"),
                                 QStringLiteral("verbatix-export-Ab12Cd7"), QStringLiteral("verbatix-export-Ab-2Cd")};
    for (const QString& name : notOurs)
        ASSERT_TRUE(runtime.mkdir(name));
    // A fitting name on a plain file, which must stay because only folders are work folders.
    m_runtime.write(QStringLiteral("verbatix-export-Fi12Le"), "a file");

    PrivateFolder::WorkFolder::removeLeftovers(QStringLiteral("export"));
    QStringList expected = notOurs + QStringList{heldInfo.fileName(), QStringLiteral("verbatix-export-Fi12Le"),
                                                 QStringLiteral("verbatix-export-Ln12Ln")};
    expected.sort();
    EXPECT_EQ(entries(m_runtime.path()), expected);
    // The held folder has a fitting name as well; it and its page survive because its owner is
    // still alive.
    EXPECT_EQ(entries(held->path()), QStringList{QStringLiteral("page.html")});
    EXPECT_EQ(entries(elsewhere.path()), QStringList{QStringLiteral("kept")});

    // Done with, the folder goes with everything in it.
    const QString heldPath = held->path();
    held.reset();
    EXPECT_FALSE(QFileInfo::exists(heldPath));
}
