/*
 * Puts up a modal dialog for the line-number options and turns its widgets into a
 * NumberLinesSettings value. ask runs the dialog and reads settings once exec returns. Meanwhile
 * eventFilter watches the two number fields and, after a focus move out of one, queues
 * checkNumber, which reports bad text, empties the field and takes the focus back. m_checking
 * keeps the focus changes this causes from starting another check.
 */
#include "texttools/wNumberLinesSettings.h"

#include "texttools/TextNumbers.h"
#include "ui/UserMessage.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
QLabel* rightAligned(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
} // namespace

wNumberLinesSettings::wNumberLinesSettings(QWidget* parent) : TextToolDialog(parent) {
    setObjectName(QStringLiteral("wNumberLinesSettings"));
    setWindowTitle(QStringLiteral("Add/Remove Line Numbers"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(350, 268);
    Label1 = rightAligned(QStringLiteral("First Line Number:"), this);
    place(Label1, 123, 20, 110, 20);
    Label2 = rightAligned(QStringLiteral("Increment:"), this);
    place(Label2, 123, 53, 110, 20);
    GroupBox1 = new QGroupBox(QStringLiteral("Add/Remove"), this);
    place(GroupBox1, 20, 116, 310, 100);
    rbAdd = new QRadioButton(QStringLiteral("Add"), GroupBox1);
    place(rbAdd, 20, 29, 100, 20);
    rbAdd->setChecked(true);
    // The two radio buttons exclude each other because they share GroupBox1 as parent, so settings
    // needs to read only rbAdd.
    rbRemove = new QRadioButton(QStringLiteral("Remove"), GroupBox1);
    place(rbRemove, 20, 61, 100, 20);
    cbIncludeCharacter = new QCheckBox(QStringLiteral("Include character after number:"), this);
    place(cbIncludeCharacter, 20, 84, 218, 20);
    cbIncludeCharacter->setChecked(true);
    tFirstLineNumber = new QLineEdit(this);
    place(tFirstLineNumber, 250, 19, 80, 22);
    tIncrement = new QLineEdit(this);
    place(tIncrement, 250, 51, 80, 22);
    tCharacterAfterNumber = new QLineEdit(QStringLiteral(" "), this);
    place(tCharacterAfterNumber, 250, 83, 80, 22);
    bOk = new QPushButton(QStringLiteral("OK"), this);
    place(bOk, 245, 228, 80, 20);
    bOk->setDefault(true);
    setTabOrder(rbAdd, rbRemove);
    setTabOrder(rbRemove, cbIncludeCharacter);
    setTabOrder(cbIncludeCharacter, tFirstLineNumber);
    setTabOrder(tFirstLineNumber, tIncrement);
    setTabOrder(tIncrement, tCharacterAfterNumber);
    setTabOrder(tCharacterAfterNumber, bOk);
    tFirstLineNumber->installEventFilter(this);
    tIncrement->installEventFilter(this);
    connect(bOk, &QPushButton::clicked, this, &wNumberLinesSettings::okPressed);
}

bool wNumberLinesSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !m_checking) {
        // Only a move of the focus inside the dialog counts as leaving the field: the message box
        // itself, another window or the dialog closing take the focus too.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool leftField = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason;
        if (leftField && isVisible()) {
            QPointer<QLineEdit> field = static_cast<QLineEdit*>(watched);
            // After the focus has settled, so the message box does not re-enter this focus change.
            QTimer::singleShot(0, this, [this, field] {
                // By now the field may be gone or the dialog closed, so both are tested again; the
                // timer's context object drops the call if the dialog itself is destroyed.
                if (field && isVisible())
                    checkNumber(field);
            });
        }
    }
    return TextToolDialog::eventFilter(watched, event);
}

void wNumberLinesSettings::checkNumber(QLineEdit* field) {
    const QString text = field->text();
    // Empty text passes without a message, which also lets the user leave a field that was just
    // cleared here.
    if (text.isEmpty() || TextNumbers::isNumber(text))
        return;
    m_checking = true;
    UserMessage::show(QStringLiteral("Please, assign a numeric value to this field."), this);
    field->clear();
    // Taking the focus back makes the field the user moved to lose it, for OtherFocusReason. With
    // m_checking still true that loss is ignored; otherwise bad text in both number fields would
    // queue a second message.
    field->setFocus();
    m_checking = false;
}

TextWorkers::NumberLinesSettings wNumberLinesSettings::settings() const {
    TextWorkers::NumberLinesSettings values;
    values.DoSuffixText = cbIncludeCharacter->isChecked();
    values.suffixText = tCharacterAfterNumber->text();
    // Enter in a number field triggers the default OK button without moving the focus, so text
    // that checkNumber has not seen can arrive here.
    values.startNumber = TextNumbers::toInt32Saturating(TextNumbers::readNumber(tFirstLineNumber->text()));
    values.incrementBy = TextNumbers::toInt32Saturating(TextNumbers::readNumber(tIncrement->text()));
    values.add = rbAdd->isChecked();
    return values;
}

std::optional<TextWorkers::NumberLinesSettings> wNumberLinesSettings::ask(QWidget* parent) {
    wNumberLinesSettings dialog(parent);
    // The result of exec is not used: any ending but a quit yields the fields as they stand.
    dialog.exec();
    if (dialog.endedByQuit())
        return std::nullopt;
    return dialog.settings();
}
