#pragma once

#include <QString>
#include <QStringList>

// The rules of a snippet's tag list, kept apart from the widget so they can be checked without one.
namespace TagRules {

// Tags sort alphabetically with letter case ignored.
bool sortsBefore(const QString& first, const QString& second);

// Whether the rows already hold the text, letter case ignored.
bool containsTag(const QStringList& rows, const QString& text);

// Appends the text unless a row holds it already; true when it was added. Trimming is the caller's.
bool addRowIfMissing(QStringList& rows, const QString& text);

// The tags in a pasted text: one per line, whatever the line ends, trimmed, without empty pieces.
QStringList splitPastedText(const QString& text);

// The text a copy of these tags puts on the clipboard.
QString joinCopiedTags(const QStringList& tags);

} // namespace TagRules
