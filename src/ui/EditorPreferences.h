#pragma once

#include <QString>
#include <optional>

// How the main window reads the editor's preferences and a snippet's stored text size.
namespace EditorPreferences {

struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Color&) const = default;
};

// A text size as stored ("12", a "fontsize" preference, a snippet's styledtext): its number made whole and
// kept within 0..288; anything that is not a number gives 0, the editor's default size.
int textSize(const QString& text);

// A colour as the preferences window writes it: "&c" and six hexadecimal digits (two more, for
// transparency, are ignored). Anything else has no colour.
std::optional<Color> color(const QString& text);

// "savechanges": only "false" (any letter case) asks before saving; empty or anything else saves.
bool asksBeforeSaving(const QString& savechanges);

// "Font": "System" in any letter case keeps the editor's own fixed-width font.
bool keepsEditorFont(const QString& font);

} // namespace EditorPreferences
