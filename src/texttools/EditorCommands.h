#pragma once

#include <QString>
#include <functional>
#include <optional>

// What a command does to the editor: the characters [start, start + removed) become inserted, then
// [selectionStart, selectionStart + selectionLength) is selected. Applied as one undoable edit.
struct EditorChange {
    qsizetype start = 0;
    qsizetype removed = 0;
    QString inserted;
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;

    QString appliedTo(const QString& text) const;
};

// The text commands that change the editor at once, without a worker. Selections are given as the
// editor's start and length and clamped to the text. Lines are as TextLines splits them.
namespace EditorCommands {

// Capitalize Words: the first letter of every word in title case; the rest of each word as it was,
// so "NASA" and "iPhone" keep their capitals. Word bounds are Unicode's.
QString titleCase(const QString& text);

// Capitalize Sentences (a sentence is a line): the first character of each line in upper case.
QString capitalizeLines(const QString& text);

enum class LetterCase { Lower, Upper };

// Lowercase and Uppercase: the selection, or the whole text when nothing is selected. The caret
// stays where it was after a whole-text change and follows the new text after a selection's.
EditorChange changeCase(const QString& text, qsizetype selStart, qsizetype selLength, LetterCase letterCase);

// Trim Lines: every line trimmed; no line is added or lost.
QString trimLines(const QString& text);

// Trim Selection: the selected text trimmed; the caret follows it.
EditorChange trimSelection(const QString& text, qsizetype selStart, qsizetype selLength);

// Shift Left: one tab off the start of every line that begins with one.
QString shiftLeft(const QString& text);

// Shift Right: one tab before every line but the empty one after a final line end, so that empty
// lines stay, a final line end stays, and Shift Left gives the text back.
QString shiftRight(const QString& text);

// Exchange Characters: swaps the characters on either side of the caret, which then stands between
// them. Nothing to do (nullopt) with the caret at the start or the end of the text.
std::optional<EditorChange> exchangeCharacters(const QString& text, qsizetype caret);

// Asked for the text that replaces the selected part of the repeated line; given the selected text.
using ReplacementPrompt = std::function<QString(const QString& selectedText)>;

// Repeat Last Line: appends a line end and a copy of the last line. When a part of the last line is
// selected, the copy carries, in place of that part, the selected number plus 10 (without
// substitution, when the number is positive) or what prompt answers (with substitution); that new
// part is then selected in the copy. Otherwise the selection stays.
EditorChange repeatLastLine(const QString& text, qsizetype selStart, qsizetype selLength, bool withSubstitution,
                            const ReplacementPrompt& prompt = {});

// Text sizes the editor accepts; Increment Size and Reduce Size stop at the ends.
inline constexpr double minimumTextSize = 1;
inline constexpr double maximumTextSize = 288;
double clampedTextSize(double size);
double steppedTextSize(double size, int step);

// Paste as Plain Text takes clipboard texts shorter than 49 characters only.
bool fitsPasteAsPlainText(const QString& clipboardText);

} // namespace EditorCommands
