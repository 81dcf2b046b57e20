#pragma once

#include <QKeySequence>
#include <QList>

// The editing keys Qt's X11 key scheme binds on a Linux desktop beyond those of the offscreen platform the
// tests run on (whose scheme is another): a text field on the desktop edits with these too.
struct SchemeKey {
    QKeySequence::StandardKey standard;
    QKeyCombination combination;
};

inline QList<SchemeKey> x11EditingKeys() {
    return {
        {QKeySequence::Delete, Qt::CTRL | Qt::Key_D},
        {QKeySequence::MoveToEndOfLine, Qt::CTRL | Qt::Key_E},
        {QKeySequence::DeleteEndOfLine, Qt::CTRL | Qt::Key_K},
        {QKeySequence::DeleteCompleteLine, Qt::CTRL | Qt::Key_U},
        {QKeySequence::Deselect, Qt::CTRL | Qt::SHIFT | Qt::Key_A},
        {QKeySequence::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
        {QKeySequence::Paste, Qt::CTRL | Qt::SHIFT | Qt::Key_Insert},
        {QKeySequence::Cut, QKeyCombination(Qt::Key_F20)},
        {QKeySequence::Copy, QKeyCombination(Qt::Key_F16)},
        {QKeySequence::Paste, QKeyCombination(Qt::Key_F18)},
        {QKeySequence::Undo, QKeyCombination(Qt::Key_F14)},
    };
}
