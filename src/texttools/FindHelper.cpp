/*
 * Looks for one word in whatever text it is handed, from a remembered position, and moves a row
 * counter on at each miss; rowToShow() then tells which row's text to search next.
 */
#include "texttools/FindHelper.h"

#include <limits>

FindHelper::FindHelper(const QString& word, int maxCounter) : WordSearched(word), MaxCounter(maxCounter) {}

std::optional<qsizetype> FindHelper::doSearch(const QString& text) {
    // An empty word would match at lastPosition each time without moving it, so the walk would
    // never reach another row.
    if (WordSearched.isEmpty())
        return std::nullopt;
    // A position past the end (the text was shortened since the last hit) finds nothing.
    const qsizetype found = text.indexOf(WordSearched, lastPosition, Qt::CaseInsensitive);
    if (found >= 0) {
        const qsizetype next = found + WordSearched.size();
        lastPosition = int(std::min<qsizetype>(next, std::numeric_limits<int>::max()));
        return found;
    }
    // MaxCounter is itself a valid row: with 2, misses take the counter through 1 and 2, then back
    // to 0.
    ++CurrentCounter;
    if (CurrentCounter > MaxCounter)
        reset();
    else
        lastPosition = 0;
    return std::nullopt;
}

void FindHelper::reset() {
    CurrentCounter = 0;
    lastPosition = 0;
}

std::optional<int> FindHelper::rowToShow(int rowCount) {
    if (rowCount <= 0)
        return std::nullopt;
    if (CurrentCounter < 0 || CurrentCounter >= rowCount)
        reset();
    return CurrentCounter;
}
