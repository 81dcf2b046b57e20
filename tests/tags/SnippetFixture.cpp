/*
 * Builds the library that search tests run against: five snippets with fixed texts, tags and
 * dates, and a clock that stands still. Each snippet is saved through the store and then has its
 * dates overwritten by a direct update, so the dates do not depend on when the test runs.
 */
#include "SnippetFixture.h"

#include "platform/SQLitePreparedStatement.h"

#include <gtest/gtest.h>

QDateTime fixtureNow() {
    return QDateTime(QDate(2016, 3, 10), QTime(12, 0));
}

const QList<FixtureSnippet>& fixtureSnippets() {
    static const QList<FixtureSnippet> snippets{
        {"Pasta", "boil water", {"recipes"}, "2015-01-01 10:00:00", "2016-03-10 09:00:00"},
        {"Trip plan", "it's a train", {"travel"}, "2015-06-01 10:00:00", "2016-03-08 10:00:00"},
        {"Project notes", "recipes for success", {"project"}, "2014-01-01 10:00:00", "2016-02-20 10:00:00"},
        {"Old letter", "dear friend", {}, "2013-05-05 10:00:00", "2015-07-01 10:00:00"},
        {"recipes index", "list", {"recipes", "project"}, "2016-01-01 10:00:00", "2016-01-15 10:00:00"},
    };
    return snippets;
}

// The expectations do not stop the function, so a failed save is reported and the id is returned
// all the same.
QString addSnippet(SnippetsDatabase& database, const FixtureSnippet& snippet) {
    const QString id = database.newSnippet().first;
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(database.saveSnippetForID(id, snippet.text, snippet.title, QStringLiteral("12"), snippet.tags));
    const auto dates = database.prepare(QStringLiteral("update snippets set date=?, modificationdate=? where rowid=?"));
    // Bind positions count from 0, in the order of the question marks.
    dates->bind(0, snippet.created);
    dates->bind(1, snippet.modified);
    dates->bind(2, id);
    EXPECT_TRUE(dates->sqlExecute());
    return id;
}

void fillFixture(SnippetsDatabase& database) {
    // The function itself is handed over, and it gives the same moment at each call.
    database.setClock(fixtureNow);
    for (const FixtureSnippet& snippet : fixtureSnippets())
        addSnippet(database, snippet);
}

QStringList titlesOf(const QList<SnippetListEntry>& rows) {
    QStringList titles;
    for (const SnippetListEntry& row : rows)
        titles.append(row.second);
    return titles;
}
