#include "ui/EditingKeyGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Every standard key that edits, moves or selects; the rest name commands (New, Save, Find...).
constexpr QKeySequence::StandardKey editingKeys[] = {
    QKeySequence::Delete,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::SelectAll,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
    QKeySequence::Deselect,
    QKeySequence::Backspace,
};

bool isTextField(const QObject* object) {
    if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object) ||
        qobject_cast<const QTextEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(object);
    return combo && combo->isEditable();
}

bool isEditingKey(QKeyEvent* event) {
    for (const QKeySequence::StandardKey key : editingKeys) {
        if (event->matches(key))
            return true;
    }
    return false;
}

} // namespace

EditingKeyGuard::EditingKeyGuard(QObject* parent) : QObject(parent) {}

bool EditingKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    // Accepting the override hands the key to the field as an ordinary key press.
    if (event->type() == QEvent::ShortcutOverride && isTextField(watched) &&
        isEditingKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // A menu opened by its key takes the focus to the menu bar, and a line edit drops its selection for that
    // reason; the menu's Copy and Cut are for that selection, so the field loses the focus as to a menu opened
    // with the mouse.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason &&
        isTextField(watched)) {
        QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(watched, &toMenu);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
