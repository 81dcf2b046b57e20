#pragma once

#include <QString>
#include <QStringList>
#include <utility>

// Two texts travelling together (the store's "Pair"): first is Left, second is Right.
using TextPair = std::pair<QString, QString>;

// Row id as decimal text, then title.
using SnippetListEntry = TextPair;
// Tag text, then the tag's row id as decimal text.
using TagEntry = TextPair;
// Title, then row id: saved searches, text expansions and Shell Runs list title first.
using RecordListEntry = TextPair;

// A loaded snippet: the styledtext value (the editor's text size as text), the text, and its tag texts.
struct SnippetContent {
    QString styledText;
    QString text;
    QStringList tags;
};

// What one search asks the store for: the arguments of searchSnippetsForText.
struct SearchRequest {
    QString text;
    QString scope;
    QString dateRange;
    QString sortField;
    bool descending = false;
    bool operator==(const SearchRequest&) const = default;
};
