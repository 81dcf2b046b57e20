#pragma once

#include <QObject>

// Keeps the keys a text field edits with (delete word, undo, select all, move by word or line...) for
// the focused field: no window shortcut or menu item takes them while a field has the focus. A field also keeps its
// selection when a menu is opened by its key.
class EditingKeyGuard : public QObject {
    Q_OBJECT
public:
    explicit EditingKeyGuard(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
