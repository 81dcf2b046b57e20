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

// The settings of Add/Remove Line Numbers…. The two number fields are checked when the user leaves
// them; OK checks nothing, and what does not read as a number counts as 0.
class wNumberLinesSettings : public TextToolDialog {
    Q_OBJECT
public:
    explicit wNumberLinesSettings(QWidget* parent = nullptr);

    // Shows a new dialog modally and gives its settings once it is closed; none when a quit ended it.
    static std::optional<TextWorkers::NumberLinesSettings> ask(QWidget* parent);
    TextWorkers::NumberLinesSettings settings() const;

    QLabel* Label1;
    QLabel* Label2;
    QGroupBox* GroupBox1;
    QRadioButton* rbAdd;
    QRadioButton* rbRemove;
    QCheckBox* cbIncludeCharacter;
    QLineEdit* tFirstLineNumber;
    QLineEdit* tIncrement;
    QLineEdit* tCharacterAfterNumber;
    QPushButton* bOk;

    void tFirstLineNumber_LostFocus() { checkNumber(tFirstLineNumber); }
    void tIncrement_LostFocus() { checkNumber(tIncrement); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkNumber(QLineEdit* field);
    bool m_checking = false;
};
