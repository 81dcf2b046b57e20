#pragma once

#include <QString>
#include <QStringView>

// The patterns of the Markdown converter's passes, and the character classes they are built from.
// Where the classic form of the dialect lists alternatives, "(a|b|c)+", these use one character
// class that accepts exactly the same characters: the engine spends stack on every repetition of
// such a group and backtracks without bound through overlapping alternatives ("\w|\d"), so the
// classic form failed on spans of some 16,000 characters, tables of some 50,000 rows and link
// addresses with long runs of digits.
namespace MarkdownPatterns {

// One character of an emphasis or code span: anything but "*", the backtick, "~", ":", "^", "\"
// and control characters other than white space.
extern const QString inlineClass;
// The same without the apostrophe.
extern const QString italicClass;
extern const QString codeBlockClass;
extern const QString linkTextClass;
extern const QString addressClass;
extern const QString altClass;
extern const QString ruleClass;

extern const QString quote;
extern const QString image;
extern const QString titledLink;
extern const QString link;
extern const QString rule;
extern const QString boldStar;
extern const QString boldUnderscore;
extern const QString italicStar;
extern const QString italicUnderscore;
extern const QString strike;
extern const QString codeBlock;
extern const QString codeSpan;
extern const QString table;
extern const QString header;
extern const QString orderedItem;
extern const QString unorderedItem;
extern const QString blockLine;

// Whether blockLine has a hit in the line (which holds no "\n"), answered without the engine: the
// paragraph pass asks it of every line, and after a table that is several lines per row.
bool isBlockLine(QStringView line);

} // namespace MarkdownPatterns
