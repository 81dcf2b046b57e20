#pragma once

#include "texttools/TextToolDialog.h"
#include "texttools/TextWorkers.h"

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The settings of Prefix / Suffix…: which of the two to use, their texts, and add or remove.
class wPrefixSuffixSettings : public TextToolDialog {
    Q_OBJECT
public:
    explicit wPrefixSuffixSettings(QWidget* parent = nullptr);

    // Shows a new dialog modally and gives its settings once it is closed; none when a quit ended it.
    static std::optional<TextWorkers::PrefixSuffixSettings> ask(QWidget* parent);
    TextWorkers::PrefixSuffixSettings settings() const;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* tPrefix;
    QLineEdit* tSufix;
    QCheckBox* cbPrefix;
    QCheckBox* cbSufix;
    QPushButton* PushButton1;
    QGroupBox* GroupBox1;
    QRadioButton* rbRemove;
    QRadioButton* rbAdd;
};
