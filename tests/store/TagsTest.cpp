#include "store/SnippetsDatabase.h"
#include "store/TextAutocompleteSource.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

namespace {

QString one(const char* text) {
    return QString::fromUtf8(text);
}

QList<TagEntry> named(std::initializer_list<const char*> tags) {
    QList<TagEntry> list;
    for (const char* tag : tags)
        list.append({one(tag), QString()});
    return list;
}

} // namespace

TEST(Tags, ListedInByteOrderWithTheirRowIds) {
    TempLibrary library;
    ASSERT_TRUE(library->createTags(named({"beta", "alpha", "Alpha", "Zeta"})));
    EXPECT_EQ(
        library->retrieveAllTags(),
        (QList<TagEntry>{
            {one("Alpha"), one("3")}, {one("Zeta"), one("4")}, {one("alpha"), one("2")}, {one("beta"), one("1")}}));
}

TEST(Tags, BatchesCreateRenameAndDeleteAsTheTagEditorAsks) {
    TempLibrary library;
    const QString a = library->newSnippet().first;
    const QString b = library->newSnippet().first;
    const QString c = library->newSnippet().first;
    for (const QString& id : {a, b, c})
        ASSERT_TRUE(library->saveSnippetForID(id, one("t"), one("t"), one("12"), {one("common"), one("other")}));
    ASSERT_TRUE(library->saveSnippetForID(c, one("t"), one("t"), one("12"), {one("common"), one("other"), one("own")}));

    // Repeated texts make two rows; the row id given with a new tag is ignored.
    EXPECT_TRUE(library->createTags({{one("dup"), one("1")}, {one("dup"), one("77")}}));
    // Renaming onto another tag's text keeps both rows and their links; an id with no row changes nothing.
    EXPECT_TRUE(library->updateTags({{one("own"), one("2")}, {one("ghost"), one("999")}, {one("ghost"), QString()}}));
    // Deleting a tag that three snippets carry removes it and its three links; the snippets keep their other tags.
    EXPECT_TRUE(library->deleteTags({{QString(), one("1")}}));
    EXPECT_TRUE(library->createTags({}) && library->updateTags({}) && library->deleteTags({}));

    EXPECT_EQ(library.rows(QStringLiteral("select rowid, tag from tags order by rowid")),
              (QStringList{one("2|own"), one("3|own"), one("4|dup"), one("5|dup")}));
    EXPECT_EQ(library.rows(QStringLiteral("select snippetid, tagid from tagsforsnippet order by snippetid, tagid")),
              (QStringList{one("1|2"), one("2|2"), one("3|2"), one("3|3")}));
    EXPECT_EQ(library->retrieveSnippetForID(c).tags, (QStringList{one("own"), one("own")}));
    EXPECT_EQ(library->retrieveAllRecords().size(), 3);
}

TEST(Tags, CompletionAnswersTheFirstLongerTagThatStartsWithTheTypedText) {
    const struct {
        const char* prefix;
        const char* answer;
    } cases[] = {
        {"ap", "Apple"},           // letters A to Z match either case; upper case sorts first
        {"APR", "apricot"},        //
        {"apricot", ""},           // equal: nothing left to complete
        {"zz", ""},                //
        {"a_r", ""},               // "_" is a character here, not a wildcard
        {"a%", "a%b"},             // so is "%"
        {"a_", "a_c"},             //
        {"c\\", "c\\d"},           // and the escape character itself
        {"ü", "über"},             // letters fold in every script, as searches fold them
        {"Ü", "über"},             //
        {"ελλ", "ΕΛΛΗΝΙΚΑ"},       //
        {"ΕΛΛΗΝΙΚΆ", "ελληνικά!"}, //
        {"приВ", "Привет"},        //
        {"ß", ""},                 // one letter never folds to two
        {"k", "\xE2\x84\xAA"
              "elvin"},  // the Kelvin sign is a "k" here too
        {"it'", "it's"}, //
        {"", "Apple"},   // nothing typed: the first tag of all
    };
    TempLibrary library;
    ASSERT_TRUE(library->createTags(named({"apricot", "Apple", "a%b", "a_c", "abc", "c\\d", "über", "it's", "ΕΛΛΗΝΙΚΑ",
                                           "ελληνικά!", "Привет", "sso",
                                           "\xE2\x84\xAA"
                                           "elvin"})));
    TextAutocompleteSource& source = *library;
    for (const auto& c : cases)
        EXPECT_EQ(source.returnMatch(one(c.prefix)), one(c.answer)) << c.prefix;

    const QStringList before = library.contents();
    source.addWordToDictionary(one("anything"));
    EXPECT_EQ(library.contents(), before);
}
