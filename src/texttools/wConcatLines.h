#pragma once

#include "texttools/TextToolDialog.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the separator of Concatenate Lines with…; an empty separator is refused.
class wConcatLines : public TextToolDialog {
    Q_OBJECT
public:
    explicit wConcatLines(QWidget* parent = nullptr);

    // Shows a new dialog modally and gives the separator as typed (never empty); none when a quit ended it.
    static std::optional<QString> ask(QWidget* parent);

    QLabel* Label1;
    QLineEdit* tConcatenation;
    QPushButton* PushButton1;

    void PushButton1_Action();

protected:
    void okPressed() override;
};
