#pragma once

#include <QStringList>

// The lines of a message that names files, one file a line.
namespace FileNameLines {

// Past this many files a message names the first ones and counts the rest, so that its box stays on the screen.
inline constexpr qsizetype shown = 20;

// The lines joined, the first `shown` of them and then "… and N more." for the others.
QString join(const QStringList& lines);

} // namespace FileNameLines
