#pragma once

#include <QStringView>
#include <QtGlobal>

// Numbers read from what the user typed or selected.
namespace TextNumbers {

// The number at the start of the text (after blanks): an optional sign, digits with an optional
// fraction and an optional exponent; anything after it is ignored ("10abc" is 10). 0 when the text
// does not begin with a number; too large a number reads as an infinity.
double readNumber(QStringView text);

// Whether the whole text, blanks around it aside, is one number in the form readNumber takes.
bool isNumber(QStringView text);

// Whole part of value, held to the 32-bit range instead of overflowing; NaN gives 0.
qint32 toInt32Saturating(double value);

} // namespace TextNumbers
