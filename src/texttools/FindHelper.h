#pragma once

#include <QString>
#include <optional>

// Where Snippet ▸ FInd Next stands in its walk through the occurrences of the last searched word, snippet by
// snippet over the rows that search listed. It only computes; the window selects what it answers.
class FindHelper {
public:
    FindHelper(const QString& word, int maxCounter);

    // The searched word, trimmed.
    QString WordSearched;
    // The last listed row when the search ran.
    int MaxCounter = 0;
    // The row shown next once the editor holds no further occurrence.
    int CurrentCounter = 0;
    // Where in the editor's text the next occurrence is looked for.
    int lastPosition = 0;

    // The next occurrence of the word in text from lastPosition on, letter case ignored; the following search
    // starts after it. Nothing when there is none: the walk then points at the next row, or back at the first
    // after the last.
    std::optional<qsizetype> doSearch(const QString& text);
    void reset();

    // The row to show in a list of rowCount rows: CurrentCounter, or the first row when the list has become
    // shorter than the search left it (the walk starts over). Nothing for an empty list.
    std::optional<int> rowToShow(int rowCount);
};
