#pragma once

#include "store/SnippetsDatabase.h"

#include <QDateTime>
#include <QStringList>

// A small library whose dates sit well inside the search's date windows, around a pinned "now".
struct FixtureSnippet {
    QString title;
    QString text;
    QStringList tags;
    QString created; // as the store writes date-times
    QString modified;
};

// Wednesday 10 March 2016, noon, local time.
QDateTime fixtureNow();

// The snippets every search test lists from.
const QList<FixtureSnippet>& fixtureSnippets();

// Stores the snippet through the store, then sets its two dates; gives its row id.
QString addSnippet(SnippetsDatabase& database, const FixtureSnippet& snippet);

// Fills the library with the fixture and pins the store's clock to fixtureNow().
void fillFixture(SnippetsDatabase& database);

// Titles of listed snippets, in list order.
QStringList titlesOf(const QList<SnippetListEntry>& rows);
