/*
 * Pins down the table of document types and the three things that must agree with it: the filter
 * text, the check whether a file is accepted, and the filters offered by the file dialog. The
 * expected values are written out in full and in order, so adding, moving or renaming a type means
 * changing these tests too.
 */
#include "ui/DocumentFileTypes.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentFileTypes, FilterTextIsTheFiveTypeNamesEachFollowedBySemicolon) {
    EXPECT_EQ(DocumentFileTypes::documentTypesFilter(),
              QStringLiteral("text/plain;text/html;text/richtext;text/tab-separated-values;application/rtf;"));
    // Rebuilds the text from the table, with a semicolon after the last name as well.
    QString joined;
    for (const DocumentFileType& type : DocumentFileTypes::all())
        joined += type.name + QLatin1Char(';');
    EXPECT_EQ(joined, DocumentFileTypes::documentTypesFilter()) << "table and filter text name the same types in order";
}

TEST(DocumentFileTypes, TableHoldsTheTypesWithTheirCodes) {
    const QList<DocumentFileType>& types = DocumentFileTypes::all();
    // Must stop the test on a mismatch, because the loop below indexes all five entries.
    ASSERT_EQ(types.size(), 5);
    const struct {
        const char* name;
        const char* extensions;
        const char* macType;
        const char* macCreator;
    } expected[] = {
        {"text/plain", ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt", "TEXT",
         "????"},
        {"text/html", ".htm;.html", "TEXT", "????"},
        {"text/richtext", ".rtx", "TEXT", "text"},
        {"text/tab-separated-values", ".tsv", "TEXT", "XCEL"},
        {"application/rtf", ".rtf", "TEXT", "MSWD"},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(types[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(types[i].extensions, QString::fromLatin1(expected[i].extensions));
        EXPECT_EQ(types[i].macType, QString::fromLatin1(expected[i].macType));
        EXPECT_EQ(types[i].macCreator, QString::fromLatin1(expected[i].macCreator));
    }
}

// Only the last extension of the file name counts, in any case: "archive.tar.txt" is accepted and
// "notes.txt.bak" is not. A dot in a directory name, as in "/dir.txt/file", plays no part.
TEST(DocumentFileTypes, ExtensionDecidesWhichFilesAreAccepted) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/home/a/notes.txt", true}, {"Main.java", true},    {"Makefile.mak", true},
        {"page.htm", true},          {"page.HTML", true},    {"doc.rtx", true},
        {"sheet.tsv", true},         {"letter.rtf", true},   {"archive.tar.txt", true},
        {"/x/readme.TXT", true},     {"readme.md", false},   {"notes.markdown", false},
        {"photo.png", false},        {"noextension", false}, {"/dir.txt/file", false},
        {"notes.txt.bak", false},    {"code.cc", false},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentFileTypes::accepts(QString::fromLatin1(c.path)), c.accepted) << c.path;
}

TEST(DocumentFileTypes, DialogFiltersOfferEveryTypeTogetherThenEachAlone) {
    const QStringList filters = DocumentFileTypes::nameFilters();
    // One filter for all types together, then one for each of the five, so type i of the table
    // stands at i + 1.
    ASSERT_EQ(filters.size(), 6);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Documents (*.asc *.ascii *.bas")));
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("*.htm *.html *.rtx *.tsv *.rtf)")));
    EXPECT_FALSE(filters[0].contains(QStringLiteral("*.md")));
    EXPECT_EQ(filters[2], QStringLiteral("HTML (*.htm *.html)"));
    EXPECT_EQ(filters[5], QStringLiteral("RTF (*.rtf)"));
}

} // namespace
