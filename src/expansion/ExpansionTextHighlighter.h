#pragma once

#include <QSyntaxHighlighter>

class LanguageColorizer;

// Colours the placeholder marks ("$") and the brace tokens ("{date}", "{time}") of an expansion text as the
// word-colouring definition says. Only the formats of the shown text change: the caret, the selection and the
// undo history are left alone, and text typed next takes the area's own colour.
class ExpansionTextHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Without a definition no token is coloured.
    ExpansionTextHighlighter(QTextDocument* document, const LanguageColorizer* colorizer);

protected:
    void highlightBlock(const QString& text) override;

private:
    const LanguageColorizer* m_colorizer;
};
