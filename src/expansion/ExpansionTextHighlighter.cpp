#include "expansion/ExpansionTextHighlighter.h"

#include "platform/RegEx.h"
#include "ui/LanguageColorizer.h"

#include <QColor>

ExpansionTextHighlighter::ExpansionTextHighlighter(QTextDocument* document, const LanguageColorizer* colorizer)
    : QSyntaxHighlighter(document), m_colorizer(colorizer) {}

void ExpansionTextHighlighter::highlightBlock(const QString& text) {
    if (!m_colorizer)
        return;
    // A token never spans a line end, so colouring line by line finds what a pass over the whole text finds.
    RegExOptions options;
    options.matchEmpty = false;
    RegEx tokens(QStringLiteral(R"(\{[a-z]*\}|\$)"), options);
    for (RegExMatch m = tokens.search(text); m.hasMatch(); m = tokens.searchNext()) {
        quint32 rgb = 0;
        // A token the definition does not know keeps the text's own colour.
        if (m_colorizer->parse(m.subExpression(), QString(), rgb))
            setFormat(int(m.start()), int(m.length()), QColor::fromRgb(rgb));
    }
}
