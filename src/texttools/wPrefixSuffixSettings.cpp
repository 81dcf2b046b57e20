/*
 * Collects which of a prefix and a suffix to apply, their texts and the add-or-remove choice. ask
 * runs the dialog modally and, unless a quit ended it, hands back what settings reads from the
 * widgets. The texts are passed on as typed, without a check.
 */
#include "texttools/wPrefixSuffixSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

wPrefixSuffixSettings::wPrefixSuffixSettings(QWidget* parent) : TextToolDialog(parent) {
    setObjectName(QStringLiteral("wPrefixSuffixSettings"));
    setWindowTitle(QStringLiteral("Prefix / Suffix"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(302, 236);
    Label1 = new QLabel(QStringLiteral("Prefix:"), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label1, 20, 20, 49, 20);
    Label2 = new QLabel(QStringLiteral("Suffix:"), this);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label2, 20, 52, 49, 20);
    tPrefix = new QLineEdit(this);
    place(tPrefix, 81, 19, 168, 22);
    tSufix = new QLineEdit(this);
    place(tSufix, 81, 51, 168, 22);
    // Only the box shows: the frame would run past the window's edge.
    cbPrefix = new QCheckBox(this);
    place(cbPrefix, 261, 19, 22, 20);
    cbSufix = new QCheckBox(this);
    place(cbSufix, 261, 52, 22, 20);
    GroupBox1 = new QGroupBox(QStringLiteral("Action"), this);
    place(GroupBox1, 20, 84, 262, 100);
    rbAdd = new QRadioButton(QStringLiteral("Add"), GroupBox1);
    place(rbAdd, 20, 32, 100, 20);
    rbAdd->setChecked(true);
    rbRemove = new QRadioButton(QStringLiteral("Remove"), GroupBox1);
    place(rbRemove, 20, 64, 100, 20);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    place(PushButton1, 202, 196, 80, 20);
    PushButton1->setDefault(true);
    setTabOrder(tPrefix, tSufix);
    setTabOrder(tSufix, cbPrefix);
    setTabOrder(cbPrefix, cbSufix);
    // Moves OK directly behind the check boxes; the radio buttons, though created earlier, then
    // come after it in the tab order.
    setTabOrder(cbSufix, PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &wPrefixSuffixSettings::okPressed);
}

TextWorkers::PrefixSuffixSettings wPrefixSuffixSettings::settings() const {
    TextWorkers::PrefixSuffixSettings values;
    // Both boxes start unticked, and the texts are copied whether or not their box is ticked: "- "
    // typed as the prefix with cbPrefix unticked gives prefix "- " and doPrefix false.
    values.doPrefix = cbPrefix->isChecked();
    values.doSuffix = cbSufix->isChecked();
    values.prefix = tPrefix->text();
    values.suffix = tSufix->text();
    // True means add, false remove; rbAdd starts checked, and the shared parent makes the pair
    // exclusive.
    values.action = rbAdd->isChecked();
    return values;
}

std::optional<TextWorkers::PrefixSuffixSettings> wPrefixSuffixSettings::ask(QWidget* parent) {
    wPrefixSuffixSettings dialog(parent);
    dialog.exec();
    if (dialog.endedByQuit())
        return std::nullopt;
    return dialog.settings();
}
