/*
 * Displays counts handed in by the owner as one line of text.
 */
#include "mainwindow/LabelTextInformation.h"

#include <QLocale>

namespace {
QString grouped(const QVariant& value) {
    // No decimals are shown, so 1234.0 reads 1,234 under an English locale; a value that is no
    // number reads 0.
    return QLocale().toString(value.toDouble(), 'f', 0);
}
} // namespace

LabelTextInformation::LabelTextInformation(QWidget* parent) : QLabel(parent) {
    setText(QStringLiteral("Characters: 0 | Lines: 0 | Paragraphs: 0"));
}

void LabelTextInformation::setInfoToShow(const Dictionary& info) {
    minfoToShow = info;
    setText(QStringLiteral("Characters: ") + grouped(info.value(QStringLiteral("Characters"))) + QStringLiteral(" | ") +
            QStringLiteral("Lines: ") + grouped(info.value(QStringLiteral("Lines"))));
}
