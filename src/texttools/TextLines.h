#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// How the text tools see a text as lines: the pieces between LF characters, so n line ends give
// n + 1 lines, an empty text is one empty line and a text ending in a line end has an empty last line.
namespace TextLines {

// Views into text, which must outlive them.
QList<QStringView> split(QStringView text);
QString join(const QList<QStringView>& lines, QStringView separator = u"\n");

// A key whose plain order and equality are exactly those of QString::compare(..., Qt::CaseInsensitive),
// so a text is folded once instead of on every comparison.
QString caseFoldKey(QStringView text);

} // namespace TextLines
