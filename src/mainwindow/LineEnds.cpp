/*
 * Finds out which line ends a text uses and puts them back into text that holds only line feeds.
 */
#include "mainwindow/LineEnds.h"

namespace LineEnds {

Style firstStyle(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            return Style::LineFeed;
        // A carriage return needs a look at the next character: "a\r\nb" is the pair, "a\rb" or a
        // final "\r" stands alone.
        if (text[i] == QLatin1Char('\r'))
            return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? Style::CarriageReturnLineFeed
                                                                           : Style::CarriageReturn;
    }
    return Style::LineFeed;
}

bool hasLineEnd(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString written(const QString& editorText, Style style) {
    switch (style) {
    case Style::LineFeed:
        return editorText;
    case Style::CarriageReturnLineFeed:
        // A "\r\n" already present would become "\r\r\n".
        return QString(editorText).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    case Style::CarriageReturn:
        return QString(editorText).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }
    return editorText;
}

} // namespace LineEnds
