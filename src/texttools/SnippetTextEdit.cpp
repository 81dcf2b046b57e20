#include "texttools/SnippetTextEdit.h"

#include <QMimeData>
#include <QTextOption>

SnippetTextEdit::SnippetTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool SnippetTextEdit::hasUnbreakableStretch(const QString& text) {
    qsizetype stretch = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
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
