#pragma once

#include "texttools/TextToolDialog.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A one-line prompt whose label and starting text the caller sets; any answer, the empty one too.
class wTextReplace : public TextToolDialog {
    Q_OBJECT
public:
    explicit wTextReplace(QWidget* parent = nullptr);

    // Shows a new prompt modally with the label and the starting text (all of it selected) and
    // gives what the field then holds; none when a quit ended it.
    static std::optional<QString> ask(QWidget* parent, const QString& label, const QString& text);

    QLabel* lLabel;
    QLineEdit* tText;
    QPushButton* PushButton1;
};
