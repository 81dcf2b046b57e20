#pragma once

#include <QStringView>
#include <QtGlobal>

// The number at the start of a text, read the way numbers typed into settings are read: blanks before it
// are skipped, a sign may lead, reading stops at the first character that cannot continue the number, a
// fraction is cut toward zero, and a text without a number reads as 0. Too large a number saturates.
qint64 leadingNumber(QStringView text);

// The same, saturated to the range of a 32-bit signed integer.
int leadingInt(QStringView text);
