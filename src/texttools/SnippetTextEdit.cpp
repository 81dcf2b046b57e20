#include "texttools/SnippetTextEdit.h"

#include <QMimeData>

SnippetTextEdit::SnippetTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void SnippetTextEdit::announceArrival(QPlainTextEdit* editor, const QString& text) {
    if (auto* snippetEditor = qobject_cast<SnippetTextEdit*>(editor))
        emit snippetEditor->textArriving(text);
}

void SnippetTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText())
        emit textArriving(source->text());
    QPlainTextEdit::insertFromMimeData(source);
}
