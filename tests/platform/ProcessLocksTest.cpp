#include "LibraryFixture.h"
#include "platform/SQLiteDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

// A program holds several connections to its library (the window's, the search thread's). Opening one must
// not drop the locks the others hold: without them another program that reads the library believes it is the
// last reader, folds the write-ahead log in and removes it, and every later commit of ours goes to a log no
// one else will ever read.
TEST(ProcessLocks, OpeningAnotherConnectionKeepsTheLogOfTheFirstVisibleToOtherPrograms) {
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("Snippets.sql"));
    SQLiteDatabase first;
    LibraryFixture::create(first, path, 3);
    ASSERT_TRUE(first.sqlExecute(QStringLiteral("insert into tags(tag, uuid) values('before', 'C')")));

    SQLiteDatabase second;
    second.setDatabaseFile(path);
    ASSERT_TRUE(second.connect()) << second.errorMessage().toStdString();
    ASSERT_TRUE(second.setMultiUser(true));

    const auto tagsSeenOutside = [&] {
        return LibraryFixture::sqlcipherShell(path, QString(), QStringLiteral("select count(*) from tags")).output;
    };
    EXPECT_EQ(tagsSeenOutside(), QStringLiteral("3"));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal"))) << "another program removed our log";

    ASSERT_TRUE(first.sqlExecute(QStringLiteral("insert into tags(tag, uuid) values('after', 'D')")));
    EXPECT_EQ(tagsSeenOutside(), QStringLiteral("4")) << "a commit went to a log that was removed";
}
