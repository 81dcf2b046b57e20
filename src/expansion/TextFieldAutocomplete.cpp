#include "expansion/TextFieldAutocomplete.h"

#include "expansion/TextCompletion.h"
#include "expansion/TextExpanderHelper.h"

#include <QKeyEvent>
#include <optional>

namespace {

TextAutocompleteSource*& sharedSource() {
    static TextAutocompleteSource* source = nullptr;
    return source;
}

QStringList& sharedSpecialCharacters() {
    static QStringList characters;
    return characters;
}

// The key as the one-character text the completion works with; none for modifier presses and for chords
// with Ctrl, Alt or Meta, which stay with the plain field (shortcuts, word-wise editing).
std::optional<QString> keyText(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Tab accepts a completion; the expander has no use for it, so it is not in the shared table.
    if (event->key() == Qt::Key_Tab)
        return QStringLiteral("\t");
    const QString text = expanderKeyText(event->key(), event->text());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

TextFieldAutocomplete::TextFieldAutocomplete(QWidget* parent) : QLineEdit(parent) {}

TextAutocompleteSource* TextFieldAutocomplete::globalAutocompleteSource() {
    return sharedSource();
}

void TextFieldAutocomplete::setGlobalAutocompleteSource(TextAutocompleteSource* source) {
    sharedSource() = source;
}

void TextFieldAutocomplete::addSpecialCharacters(const QStringList& characters) {
    sharedSpecialCharacters() = characters;
}

bool TextFieldAutocomplete::event(QEvent* event) {
    // Tab must be seen before the widget turns it into a focus change.
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Tab) {
            const std::optional<QString> key = keyText(keyEvent);
            if (key && handleKey(*key)) {
                keyEvent->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void TextFieldAutocomplete::keyPressEvent(QKeyEvent* event) {
    const std::optional<QString> key = keyText(event);
    if (key && handleKey(*key)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TextFieldAutocomplete::handleKey(const QString& key) {
    const FieldText before{text(), hasSelectedText() ? selectionStart() : cursorPosition(),
                           hasSelectedText() ? selectedText().size() : 0};
    const CompletionSettings settings{m_autocomplete, m_tabKeyAutocompletes, sharedSpecialCharacters()};
    const CompletionStep step = completeKey(before, key, settings, m_source ? m_source : globalAutocompleteSource());
    switch (step.action) {
    case CompletionAction::TypeNormally:
        return false;
    case CompletionAction::Report:
        return m_keyDown ? m_keyDown(key) : false;
    case CompletionAction::Accept:
        deselect();
        setCursorPosition(step.field.selectionStart);
        return true;
    case CompletionAction::Complete:
        setText(step.field.text);
        // Selected backwards so the caret stays after the typed part.
        setSelection(step.field.selectionStart + step.field.selectionLength, -step.field.selectionLength);
        return true;
    }
    return false;
}
