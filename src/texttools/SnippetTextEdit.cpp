#include "texttools/SnippetTextEdit.h"

#include "ui/UserMessage.h"

#include <QLocale>
#include <QMimeData>
#include <QTextBlock>
#include <QTextOption>
#include <algorithm>

SnippetTextEdit::SnippetTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

namespace {

// A blank where a line may break: no-break spaces glue the words on either side into one for the layout.
bool breaksLine(QChar c) {
    switch (c.unicode()) {
    case 0x00A0: // no-break space
    case 0x2007: // figure space
    case 0x202F: // narrow no-break space
        return false;
    default:
        return c.isSpace();
    }
}

} // namespace

bool SnippetTextEdit::hasUnbreakableStretch(const QString& text) {
    qsizetype stretch = 0;
    for (const QChar c : text) {
        if (breaksLine(c)) {
            stretch = 0;
        } else if (++stretch >= longestWrappedWord) {
            return true;
        }
    }
    return false;
}

qsizetype SnippetTextEdit::longestLine(const QString& text) {
    qsizetype longest = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    const QChar* characters = text.constData();
    for (qsizetype i = 0; i <= size; ++i) {
        // The ends the document makes a new block at; a line separator stays inside its block.
        if (i == size || characters[i] == QLatin1Char('\n') || characters[i] == QLatin1Char('\r') ||
            characters[i] == QChar::ParagraphSeparator) {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

std::optional<QString> SnippetTextEdit::lineTooLong(const QString& text, qsizetype joined) {
    const qsizetype longest = longestLine(text) + joined;
    if (longest <= longestShownLine)
        return std::nullopt;
    const QLocale locale;
    return QStringLiteral("This text has a line of %1 characters; the editor shows lines of up to %2 characters.")
        .arg(locale.toString(longest), locale.toString(longestShownLine));
}

void SnippetTextEdit::wrapFor(const QString& incoming, bool whole) {
    const bool anywhere = hasUnbreakableStretch(incoming);
    if (!anywhere && !whole)
        return;
    const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() == mode)
        return;
    // A new wrap mode lays out the text already there again: the text a load replaces goes first, as a long line
    // without blanks laid out at word breaks would hold the window for as long as the square of its length.
    if (whole && !document()->isEmpty())
        setPlainText(QString());
    setWordWrapMode(mode);
}

bool SnippetTextEdit::loadText(const QString& text) {
    if (const std::optional<QString> tooLong = lineTooLong(text)) {
        setPlainText(QString());
        setPlaceholderText(*tooLong +
                           QStringLiteral(" The snippet is kept whole and unchanged: export it to work on it "
                                          "elsewhere."));
        return false;
    }
    setPlaceholderText(QString());
    // Before the text goes in: the document lays its lines out as it takes them.
    wrapFor(text, true);
    setPlainText(text);
    return true;
}

void SnippetTextEdit::announceArrival(QPlainTextEdit* editor, const QString& text) {
    if (auto* snippetEditor = qobject_cast<SnippetTextEdit*>(editor)) {
        snippetEditor->wrapFor(text, false);
        emit snippetEditor->textArriving(text);
    }
}

void SnippetTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        const QString text = source->text();
        // The line the text goes into counts whole, as it may be joined to the text's first and last lines.
        if (const std::optional<QString> tooLong = lineTooLong(text, textCursor().block().length())) {
            UserMessage::show(QStringLiteral("Text too Long\n\n") + *tooLong +
                                  QStringLiteral(" Nothing was put in."),
                              this);
            return;
        }
        wrapFor(text, false);
        emit textArriving(text);
    }
    QPlainTextEdit::insertFromMimeData(source);
}
