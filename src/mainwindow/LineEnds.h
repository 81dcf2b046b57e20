#pragma once

#include <QString>

// A snippet keeps the line ends it came with, while the editor shows every line end as a plain line break.
namespace LineEnds {

enum class Style { LineFeed, CarriageReturnLineFeed, CarriageReturn };

// The style of the text's first line end; a text without one takes line feeds.
Style firstStyle(const QString& text);
bool hasLineEnd(const QString& text);

// The editor's text, whose line ends are all "\n", written with the style's line ends.
QString written(const QString& editorText, Style style);

} // namespace LineEnds
