#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class PlaceholderPrompter;
class TextExpanderDataSource;

// A text area as the expander sees it: its text and its selection, in characters (UTF-16 units).
struct TextSnapshot {
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;
};

// An expansion for a text area: the range [start, start + length) gives way to text, then the caret stands at
// caret with nothing selected. The owner applies it as one paste, with text on the clipboard.
struct TextReplacement {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    qsizetype caret = 0;

    // The area after the replacement.
    TextSnapshot appliedTo(const TextSnapshot& area) const;
};

// A key press as the expander and the completion know keys: the arrows as characters 28 to 31, Return and
// Enter as 13, Backspace as 8, any other key as the text it types (empty for keys that type nothing).
QString expanderKeyText(int key, const QString& typedText);

// Watches the keys typed into one text area and turns a word ended by a Space into the stored expansion
// whose shortcut it is; also expands a record by row id at the caret, and a shortcut text without any area.
// It works on snapshots of the area and answers what to change, so the window only applies the answer.
// Filling in placeholders may ask the user through the prompter, which runs a modal loop: the owner keeps
// the expander alive until the call returns.
class TextExpanderHelper {
public:
    using Clock = std::function<QDateTime()>;

    // Without a data source nothing ever expands; without a prompter placeholders are filled with empty text.
    // The clock gives "now" for {date} and {time} (the system clock when empty).
    explicit TextExpanderHelper(TextExpanderDataSource* data, PlaceholderPrompter* prompter = nullptr,
                                Clock clock = {});

    // Tells the expander of a key before the area inserts it; area is the state before the key. Arrow keys
    // are the characters 28 to 31, Return 13 and Backspace 8. A replacement means the key is consumed;
    // nothing means the area inserts the key as usual.
    std::optional<TextReplacement> addText(const QString& key, const TextSnapshot& area);
    // The expansion of the tracked word, run by addText when a Space ends it.
    std::optional<TextReplacement> doMatch(const TextSnapshot& area);

    // The record with this row id, filled in, to insert at the selection start (a selection stays after it).
    // When clipboardmode() is true afterwards, the text goes to the clipboard only and nothing is inserted.
    std::optional<TextReplacement> expandWithExpansionID(const QString& id, const TextSnapshot& area);
    // The filled-in expansion whose shortcut is the trimmed text; the text itself when there is none or it
    // fills in to nothing.
    QString expandWithString(const QString& text);

    // Fills in the "$" + digit fields (asking the user once for each) and the {date} and {time} tokens,
    // keeping cursorPosition() in step.
    QString substituteplaceholders(const QString& text);
    // Every match of the pattern in the source replaced by the replacement pattern.
    static QString findAndReplace(const QString& source, const QString& pattern, const QString& replacement);
    // Moves the caret offset for the replacement of the first occurrence of placeholder in text.
    void updateCursorPosition(const QString& text, const QString& placeholder, const QString& replacement);

    bool clipboardmode() const { return m_clipboardmode; }
    // Caret offset of the latest expansion from the start of its text; -1 is after the text.
    int cursorPosition() const { return m_cursorPosition; }
    void setCursorPosition(int offset) { m_cursorPosition = offset; }
    bool flag() const { return m_flag; }
    qsizetype startPosition() const { return m_startPosition; }
    QString stringToMatch() const { return m_stringToMatch; }

private:
    void reset();
    // Where an expansion of text at start leaves the caret in an area of areaLength characters afterwards.
    qsizetype caretAfter(qsizetype start, const QString& text, qsizetype areaLength) const;

    TextExpanderDataSource* m_dataSource;
    PlaceholderPrompter* m_prompter;
    Clock m_clock;

    bool m_clipboardmode = false;
    int m_cursorPosition = -1;
    bool m_flag = false;
    qsizetype m_startPosition = 0;
    QString m_stringToMatch;
};
