#include "texttools/SnippetTextEdit.h"

#include <QMimeData>
#include <QTextOption>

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

void SnippetTextEdit::wrapFor(const QString& incoming, bool whole) {
    const bool anywhere = hasUnbreakableStretch(incoming);
    if (!anywhere && !whole)
        return;
    const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

void SnippetTextEdit::loadText(const QString& text) {
    // Before the text goes in: the document lays its lines out as it takes them.
    wrapFor(text, true);
    setPlainText(text);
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
        wrapFor(text, false);
        emit textArriving(text);
    }
    QPlainTextEdit::insertFromMimeData(source);
}
