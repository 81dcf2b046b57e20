/*
 * Exports libraries as text and as JSON and compares the files byte for byte. The parameterised
 * tests run once for each entry of formats and call its export through a member pointer; they
 * cover a golden file, the empty library, unreadable libraries, failed writes and large snippets.
 * Two tests of the text export alone check that tags stay with their snippets across gaps in the
 * row ids and that invalid UTF-8 comes out alike in both text exports. The rows are inserted with
 * SQL, so that a test can choose ids and make links that lead nowhere.
 */
#include "RecordTestSupport.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "support/TempLibrary.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace records;

namespace {

// Needs VERBATIX_TEST_DATA to name the folder that holds exports. A file that cannot be opened
// fails the test but does not end it, and the comparison then runs against empty bytes.
QByteArray golden(const QString& name) {
    QFile file(QDir(qEnvironmentVariable("VERBATIX_TEST_DATA")).filePath(QStringLiteral("exports/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// Takes the six values in the order that the parameter's name spells out. They are all strings;
// SQLite turns the first into a number because rowid is an integer primary key.
void insertSnippet(SnippetsDatabase& db, const QStringList& rowIdTitleTextStyledDateModified) {
    ASSERT_TRUE(run(db,
                    QStringLiteral("insert into snippets(rowid, title, snippet, styledtext, date, modificationdate) "
                                   "values(?, ?, ?, ?, ?, ?)"),
                    rowIdTitleTextStyledDateModified))
        << db.errorMessage().toStdString();
}

// The table has no foreign keys, so either id may belong to no row. The fixtures depend on this.
void link(SnippetsDatabase& db, int snippet, int tag) {
    ASSERT_TRUE(run(db, QStringLiteral("insert into tagsforsnippet(snippetid, tagid) values(?, ?)"),
                    {QString::number(snippet), QString::number(tag)}));
}

// Three snippets stored out of row order, one never saved; tags created in an order that is not
// alphabetical, linked out of order and once twice; links to a deleted snippet and a deleted tag.
void fillFixture(SnippetsDatabase& db) {
    for (const auto& [id, tag] : {std::pair{1, "zeta"}, {2, "alpha"}, {3, "ünïcode"}, {5, "orphan"}})
        ASSERT_TRUE(run(db, QStringLiteral("insert into tags(rowid, tag) values(?, ?)"),
                        {QString::number(id), QString::fromUtf8(tag)}));
    // Holds what an export can get wrong: a quote, a backslash, a solidus, CRLF, a tab, U+2028, an
    // escape character and an emoji outside the 16-bit range. The literal is split after \x1b
    // because the e of esc would be read as another hex digit.
    insertSnippet(db,
                  {QStringLiteral("4"), QStringLiteral("a/b \"q\" \\ é"),
                   QStringLiteral("line1\r\nline2\ttab\u2028sep\x1b"
                                  "esc 😀"),
                   QStringLiteral("14"), QStringLiteral("2024-05-06 07:08:09"), QStringLiteral("2024-05-06 07:08:10")});
    insertSnippet(db,
                  {QStringLiteral("1"), QStringLiteral("Shopping list"), QStringLiteral("milk\nbread"),
                   QStringLiteral("12"), QStringLiteral("2023-01-02 03:04:05"), QStringLiteral("2023-02-03 04:05:06")});
    // Leaves the text and the styled text NULL, as opposed to empty.
    ASSERT_TRUE(run(db, QStringLiteral("insert into snippets(rowid, title, date, modificationdate) "
                                       "values(2, 'New Snippet', '2023-03-04 05:06:07', '2023-03-04 05:06:07')")));
    // Snippets 3 and 10 do not exist and nothing else carries tag 5, so the word orphan belongs to
    // no exported snippet. Tag 99 does not exist either.
    link(db, 3, 5);
    link(db, 4, 3);
    link(db, 4, 99);
    link(db, 1, 2);
    link(db, 1, 1);
    link(db, 1, 1);
    link(db, 10, 5);
}

using Export = bool (SnippetsDatabase::*)(const QString&);

struct Format {
    const char* name;
    // Called as ((*lib).*write)(path); the extra parentheses are needed because a call binds more
    // tightly than the member pointer operator.
    Export write;
    const char* goldenFile;
    // Also tells the formats apart: it is empty for text and {} for JSON, and the test of large
    // snippets picks its expected layout by that.
    QByteArray emptyLibrary;
};

const Format formats[] = {{"text", &SnippetsDatabase::exportAllAsText, "library.txt", QByteArray()},
                          {"json", &SnippetsDatabase::exportAsJSON, "library.json", QByteArray("{}")}};

// GoogleTest finds this function because it stands in the namespace of Format; without it a
// failing parameter would be shown as raw bytes.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

class LibraryExports : public ::testing::TestWithParam<Format> {};

} // namespace

// The names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Formats, LibraryExports, ::testing::ValuesIn(formats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LibraryExports, WritesTheFixtureByteForByteOverAnExistingFile) {
    const Format& format = GetParam();
    TempLibrary lib;
    fillFixture(*lib);
    TempFolder out;
    const QString target = out.filePath(QStringLiteral("export"));
    // The old content is much longer than the export of this small fixture, so a file written over
    // without being cut would end in a run of x.
    out.write(QStringLiteral("export"), QByteArray(4096, 'x'));
    ASSERT_TRUE(((*lib).*format.write)(target));
    EXPECT_EQ(out.readAll(QStringLiteral("export")), golden(QString::fromLatin1(format.goldenFile)));
    // Nothing but the target is left in its folder.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export")});
}

TEST_P(LibraryExports, EmptyLibraryGivesTheEmptyForm) {
    const Format& format = GetParam();
    TempLibrary lib;
    TempFolder out;
    out.write(QStringLiteral("export"), QByteArray("old content"));
    ASSERT_TRUE(((*lib).*format.write)(out.filePath(QStringLiteral("export"))));
    EXPECT_EQ(out.readAll(QStringLiteral("export")), format.emptyLibrary);
    // The text form of an empty library is an empty file, so its existence is checked apart from
    // its content.
    ASSERT_TRUE(QFile::exists(out.filePath(QStringLiteral("export"))));
}

TEST_P(LibraryExports, UnreadableLibraryLeavesTheTargetUntouched) {
    const Format& format = GetParam();
    const struct {
        const char* what;
        std::function<void(TempLibrary&)> spoil;
    } cases[] = {
        {"closed connection",
         [](TempLibrary& lib) {
             lib.close();
         }},
        {"no snippet table",
         [](TempLibrary& lib) {
             ASSERT_TRUE(lib->sqlExecute(QStringLiteral("drop table snippets")));
         }},
        {"no tag table",
         [](TempLibrary& lib) {
             // The snippets can still be read here, so the trouble may show only once the tags are
             // needed; even then nothing may reach the target.
             ASSERT_TRUE(lib->sqlExecute(QStringLiteral("drop table tags")));
         }},
        {"not a database",
         [](TempLibrary& lib) {
             // Closed first, so that the connection cannot write its own pages over the spoiled
             // ones.
             lib.close();
             QFile file(lib.path());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(8192, '\x5a'));
             file.close();
             // A log left beside the file could still supply the old pages in place of the
             // overwritten ones.
             QFile::remove(lib.path() + QStringLiteral("-wal"));
             QFile::remove(lib.path() + QStringLiteral("-shm"));
             lib.reopen();
         }},
    };
    for (const auto& c : cases) {
        TempLibrary lib;
        fillFixture(*lib);
        c.spoil(lib);
        TempFolder out;
        out.write(QStringLiteral("export"), QByteArray("the user's file"));
        EXPECT_FALSE(((*lib).*format.write)(out.filePath(QStringLiteral("export")))) << c.what;
        EXPECT_EQ(out.readAll(QStringLiteral("export")), QByteArray("the user's file")) << c.what;
        // A temporary file left behind would show up here, hidden ones included.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export")})
            << c.what;
    }
}

TEST_P(LibraryExports, FailedWritesLeaveTheTargetUntouched) {
    const Format& format = GetParam();
    TempLibrary lib;
    fillFixture(*lib);
    TempFolder out;
    // No target can be opened in these two cases: the path is empty, or its folder does not exist.
    EXPECT_FALSE(((*lib).*format.write)(QString()));
    EXPECT_FALSE(((*lib).*format.write)(out.filePath(QStringLiteral("missing/export"))));

    out.write(QStringLiteral("export"), QByteArray("the user's file"));
    {
        // Lets 100 bytes through, fewer than either export of the fixture needs, so the disk runs
        // full while the export is being written.
        DiskFull full(100);
        EXPECT_FALSE(((*lib).*format.write)(out.filePath(QStringLiteral("export"))));
    }
    {
        // Locks the folder and not the file. No new file can be made beside the target, and the
        // export has to fail rather than write into the target itself.
        ReadOnly locked({out.path()});
        EXPECT_FALSE(((*lib).*format.write)(out.filePath(QStringLiteral("export"))));
    }
    EXPECT_EQ(out.readAll(QStringLiteral("export")), QByteArray("the user's file"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export")});
}

TEST_P(LibraryExports, LargeSnippetsAreWrittenWhole) {
    // Each snippet is larger than what the export holds back before writing.
    const Format& format = GetParam();
    TempLibrary lib;
    QByteArray expected = format.emptyLibrary.isEmpty() ? QByteArray() : QByteArray(R"({"Snippets":[)");
    for (int i = 1; i <= 3; ++i) {
        // 700 KiB of a single letter, b, c or d depending on the snippet, so that pieces lost or
        // put in the wrong snippet change the result.
        const QString text = QString(700 * 1024, QLatin1Char('a' + i));
        const QString date = QStringLiteral("2020-01-0%1 00:00:00").arg(i);
        insertSnippet(*lib, {QString::number(i), QStringLiteral("t%1").arg(i), text, QString(), date, date});
        if (format.emptyLibrary.isEmpty()) {
            // The first arg fills %1, the lowest marker; the second fills %2 and both places of %3
            // in one pass, as the two dates are equal here.
            expected += QStringLiteral("t%1\n%2\n%3\n%3\n\n").arg(i).arg(text, date).toUtf8();
        } else {
            // The markers are filled from the lowest up: the comma, which the first snippet does
            // not get, then the number, then text and date together.
            expected += QStringLiteral(R"(%1{"Title":"t%2","Snippet":"%3","StyledText":"","CreationDate":"%4",)"
                                       R"("ModificationDate":"%4","Tags":[]})")
                            .arg(i > 1 ? QStringLiteral(",") : QString())
                            .arg(i)
                            .arg(text, date)
                            .toUtf8();
        }
    }
    if (!format.emptyLibrary.isEmpty())
        expected += "]}";
    TempFolder out;
    ASSERT_TRUE(((*lib).*format.write)(out.filePath(QStringLiteral("export"))));
    // EXPECT_EQ would print both values on a failure, more than 2 MB each.
    EXPECT_TRUE(out.readAll(QStringLiteral("export")) == expected);
}

TEST(LibraryExport, TagsStayWithTheirSnippetsAcrossDistantRowIDs) {
    // Row ids far apart and side by side, with links of deleted snippets between them.
    TempLibrary lib;
    const int ids[] = {1, 16383, 16384, 16385, 40000, 1000000};
    for (int id : ids) {
        insertSnippet(*lib, {QString::number(id), QStringLiteral("s%1").arg(id), QStringLiteral("text"), QString(),
                             QStringLiteral("d"), QStringLiteral("m")});
        ASSERT_TRUE(run(*lib, QStringLiteral("insert into tags(rowid, tag) values(?, ?)"),
                        {QString::number(id), QStringLiteral("t%1").arg(id)}));
        link(*lib, id, id);
    }
    ASSERT_TRUE(run(*lib, QStringLiteral("insert into tags(rowid, tag) values(7, 'seven')")));
    link(*lib, 16385, 7);
    // These ids lie before the first snippet, beside existing ones, in the gaps and after the
    // last. They all lead to tag t1, so a t1 under any snippet but the first gives away a
    // misplaced link.
    for (int orphan : {0, 2, 16386, 39999, 40001, 2000000})
        link(*lib, orphan, 1);

    QByteArray expected;
    for (int id : ids) {
        expected += QStringLiteral("s%1\ntext\nd\nm\n").arg(id).toUtf8();
        // The tag seven was linked after t16385 but is expected before it, so tags do not come in
        // the order of their links.
        if (id == 16385)
            expected += "seven\n";
        expected += QStringLiteral("t%1\n\n").arg(id).toUtf8();
    }
    TempFolder out;
    ASSERT_TRUE(lib->exportAllAsText(out.filePath(QStringLiteral("export"))));
    EXPECT_EQ(out.readAll(QStringLiteral("export")), expected);
}

// Bytes that are not UTF-8 (an overlong "/", a cut-off sequence, a lone continuation byte) are written as the
// editor shows them, whichever text export writes the snippet.
TEST(LibraryExport, OneSnippetIsWrittenAlikeByTheSelectedAndTheWholeLibraryExport) {
    TempLibrary lib;
    // The cast takes the bytes over unchecked; a QString parameter could not carry them, as it
    // holds UTF-16.
    ASSERT_TRUE(run(*lib, QStringLiteral("insert into snippets(rowid, title, snippet, date, modificationdate) "
                                         "values(1, 't', cast(x'61c0af62e080af6380e2' as text), 'd', 'm')")));
    // Qt's own decoder sets the expected text: broken sequences become U+FFFD, which is then
    // written as valid UTF-8. The literals are split because b and c are hex digits and would
    // extend the escapes before them.
    const QByteArray shown = QString::fromUtf8("a\xc0\xaf"
                                               "b\xe0\x80\xaf"
                                               "c\x80\xe2")
                                 .toUtf8();
    TempFolder out;
    ASSERT_TRUE(lib->exportAllAsText(out.filePath(QStringLiteral("all"))));
    ASSERT_TRUE(lib->exportSnippetToTextWithID(out.filePath(QStringLiteral("selected")), QStringLiteral("1")));
    // The whole-library export puts title, dates and a blank line around the text, while the
    // selected one writes the text alone.
    EXPECT_EQ(out.readAll(QStringLiteral("all")), "t\n" + shown + "\nd\nm\n\n");
    EXPECT_EQ(out.readAll(QStringLiteral("selected")), shown);
}
