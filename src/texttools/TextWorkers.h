#pragma once

#include "texttools/CancelToken.h"

#include <QString>

// The work of the threaded text commands. Each takes the editor's whole text and gives the text
// that replaces it; lines are as TextLines splits them. Run by TextCommandRunner, each checks its
// token between lines (throwing TextCommandCancelled), and those that use patterns throw
// TextToolError rather than give back a partly processed text.
namespace TextWorkers {

// Replace All of the find-and-replace window: every match of search, empty matches never, by
// replace ("$" and a digit inserts that sub-expression, "\$" a dollar sign).
QString replaceAll(const QString& sourceText, const QString& search, const QString& replace, bool caseSensitive,
                   const CancelToken& cancel = CancelToken());

// Removes every tag: "<", a letter, "/", "!" or "?", anything but ">" (line ends too), then ">".
// Any other "<" is text. The result is trimmed.
QString deleteTags(const QString& textSource, const CancelToken& cancel = CancelToken());

// Ascending, letter case ignored; lines equal but for case keep their order.
QString sortLines(const QString& textSource, const CancelToken& cancel = CancelToken());

// Keeps the first of every set of lines equal but for letter case, in place; empty lines count too.
QString deleteDuplicatedLines(const QString& textsource, const CancelToken& cancel = CancelToken());

// U+201C, U+201D and U+02DD become U+0022; single quotes stay as they are.
QString straightenQuotes(const QString& textSource, const CancelToken& cancel = CancelToken());

// Every line followed by an empty line: each line, then two line ends, less the last character.
QString insertEndOfLine(const QString& textsource, const CancelToken& cancel = CancelToken());

// Drops empty lines (a line of blanks is not empty); no line end after the last line.
QString removeEndOfLine(const QString& textSource, const CancelToken& cancel = CancelToken());

// Every line trimmed, empty ones included, joined by concatenation.
QString concatLines(const QString& textsource, const QString& concatenation, const CancelToken& cancel = CancelToken());

struct PrefixSuffixSettings {
    bool doPrefix = false;
    bool doSuffix = false;
    QString prefix;
    QString suffix;
    // True adds, false removes.
    bool action = true;
};

// Adds or removes the prefix and the suffix on every line, the empty last line too. Removal compares
// letter case ignored and takes off as many characters as the prefix or suffix has.
QString prefixSuffixProcess(const QString& TextSource, const PrefixSuffixSettings& settings,
                            const CancelToken& cancel = CancelToken());

struct NumberLinesSettings {
    qint32 startNumber = 0;
    qint32 incrementBy = 0;
    // True adds numbers; false removes leading numbers followed by suffixText.
    bool add = true;
    bool DoSuffixText = true;
    QString suffixText = QStringLiteral(" ");
};

// Adding puts startNumber, startNumber + incrementBy, ... (wrapping at the 32-bit range) and, with
// DoSuffixText, suffixText before each line. Removing takes the leading digits and suffixText, taken
// literally and used whatever DoSuffixText says, off every line that begins with both.
QString numberLines(const QString& textSource, const NumberLinesSettings& settings,
                    const CancelToken& cancel = CancelToken());

} // namespace TextWorkers
