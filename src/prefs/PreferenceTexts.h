#pragma once

#include <QString>

// How the preferences window turns its preference texts into control values and back.
namespace PreferenceTexts {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Every word made to begin with an upper-case letter; the other letters keep their case, so that
// names such as "DejaVu Sans" survive.
QString titleCase(const QString& text);

// "&c" and the three components as two hexadecimal digits each.
QString colorText(Rgb color);
// The colour of "&c" and six hexadecimal digits (any letter case; two more, for transparency, are
// ignored); anything else, the library's initial "000000" and an empty text among them, is black.
Rgb colorFromText(const QString& text);

// "Save changes by default" is on unless the stored text says "false".
bool savesChangesByDefault(const QString& savechanges);

// The lock field's text after one step of its arrows: its leading number plus the step, kept to
// what the field admits (0 to 999).
QString steppedMinutes(const QString& text, int step);

} // namespace PreferenceTexts
