/*
 * Tracks the word being typed in a text area and works out the edit that puts a stored expansion
 * in its place. Ordinary keys lengthen the word in addText, Backspace shortens it, Return and the
 * arrows drop it, and a Space passes it to doMatch. Expansion by row id or by a given text skips
 * the tracking, but every route fills in the found text through substituteplaceholders. The caret
 * offset is shared state: the routes that edit an area load it from the record, filling in moves
 * it, and caretAfter turns it into an area position.
 */
#include "expansion/TextExpanderHelper.h"

#include "expansion/LeadingNumber.h"
#include "expansion/PlaceholderPrompter.h"
#include "platform/RegEx.h"
#include "store/TextExpanderDataSource.h"

#include <QLocale>
#include <QMap>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr char16_t backspaceKey = 8;
constexpr char16_t returnKey = 13;

// Return and the arrows take the caret away from the word, so its noted start no longer serves.
// Backspace is not among them because it edits the word.
bool resetsWord(const QString& key) {
    if (key.size() != 1)
        return false;
    const char16_t c = key.front().unicode();
    return c == returnKey || (c >= 28 && c <= 31);
}

// Entered values and the date and time are inserted as they stand: a "$2" typed as a value must not be
// read as a reference to a sub-expression.
QString literalReplacement(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('$'), QLatin1String("\\$"));
}

// Tokens are found the way findAndReplace finds them (letter case ignored), so the caret and the
// replacement agree on where a token is.
qsizetype firstOccurrence(const QString& text, const QString& placeholder) {
    return text.indexOf(placeholder, 0, Qt::CaseInsensitive);
}

} // namespace

QString expanderKeyText(int key, const QString& typedText) {
    switch (key) {
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(13));
    case Qt::Key_Backspace:
        return QString(QChar(8));
    default:
        return typedText;
    }
}

TextSnapshot TextReplacement::appliedTo(const TextSnapshot& area) const {
    TextSnapshot after;
    after.text = area.text.left(start) + text + area.text.mid(start + length);
    // A caret past the end is pulled back to the end of the new text; the selection length keeps
    // its default of 0.
    after.selectionStart = std::clamp<qsizetype>(caret, 0, after.text.size());
    return after;
}

TextExpanderHelper::TextExpanderHelper(TextExpanderDataSource* data, PlaceholderPrompter* prompter, Clock clock)
    : m_dataSource(data), m_prompter(prompter), m_clock(std::move(clock)) {}

// The caret offset and the clipboard mode are left alone, so the owner can still read them once an
// expansion is done.
void TextExpanderHelper::reset() {
    m_flag = false;
    m_startPosition = 0;
    m_stringToMatch.clear();
}

std::optional<TextReplacement> TextExpanderHelper::addText(const QString& key, const TextSnapshot& area) {
    if (resetsWord(key)) {
        reset();
        return std::nullopt;
    }
    if (key.size() == 1 && key.front().unicode() == backspaceKey) {
        // Without a selection one character goes; otherwise as many as were selected come off the
        // end, so "hello" with three selected becomes "he".
        if (!m_stringToMatch.isEmpty() && area.selectionLength == 0)
            m_stringToMatch.chop(1);
        else
            m_stringToMatch.truncate(std::max<qsizetype>(0, m_stringToMatch.size() - area.selectionLength));
        return std::nullopt;
    }
    // A Space ends a word only while one is tracked. A second Space in a row finds none and starts
    // a new word itself, which is why lookups trim the string.
    if (key == QLatin1String(" ") && m_flag) {
        auto replacement = doMatch(area);
        m_flag = false;
        m_stringToMatch.clear();
        return replacement;
    }
    if (!m_flag) {
        m_flag = true;
        // The area is seen before the key goes in, so the selection start is where the word's
        // first character will stand.
        m_startPosition = area.selectionStart;
    }
    m_stringToMatch += key;
    return std::nullopt;
}

std::optional<TextReplacement> TextExpanderHelper::doMatch(const TextSnapshot& area) {
    // The word is replaced only where it was typed: a click elsewhere or a change made by the program since
    // its first key would otherwise make the paste overwrite other text.
    const qsizetype end = m_startPosition + m_stringToMatch.size();
    // For "hi omw" with the word begun at 3, the end is 6: the text from 3 to 6 must read "omw"
    // and the caret must stand at 6.
    const bool inPlace = m_startPosition >= 0 && end <= area.text.size() &&
                         QStringView(area.text).mid(m_startPosition, m_stringToMatch.size()) == m_stringToMatch &&
                         area.selectionStart == end && area.selectionLength == 0;
    if (!m_dataSource || !inPlace) {
        reset();
        return std::nullopt;
    }
    const auto found = m_dataSource->textExpandForString(m_stringToMatch.trimmed());
    if (!found) {
        reset();
        return std::nullopt;
    }
    // Has to be set before the fields are filled in, since filling moves this offset along with
    // the text.
    m_cursorPosition = leadingInt(found->second);
    const QString text = substituteplaceholders(found->first);
    if (text.isEmpty()) {
        reset();
        return std::nullopt;
    }
    TextReplacement replacement;
    replacement.start = m_startPosition;
    replacement.length = m_stringToMatch.size();
    replacement.text = text;
    // The last argument is the area's length after the edit: in "hi omw" a 9-character expansion
    // gives 6 - 3 + 9 = 12, and an offset of -1 puts the caret at 3 + 9 = 12.
    replacement.caret = caretAfter(m_startPosition, text, area.text.size() - m_stringToMatch.size() + text.size());
    return replacement;
}

std::optional<TextReplacement> TextExpanderHelper::expandWithExpansionID(const QString& id, const TextSnapshot& area) {
    std::optional<TextReplacement> replacement;
    if (m_dataSource) {
        const qsizetype insertionPoint = area.selectionStart;
        if (const auto found = m_dataSource->textExpandForID(id)) {
            m_cursorPosition = leadingInt(found->second);
            const QString text = substituteplaceholders(found->first);
            if (!text.isEmpty()) {
                replacement.emplace();
                // The length stays 0, so this is a pure insertion and overwrites nothing.
                replacement->start = insertionPoint;
                replacement->text = text;
                replacement->caret = caretAfter(insertionPoint, text, area.text.size() + text.size());
            }
        }
    }
    // Drops any word being typed, whether or not a record was found, so tracking starts afresh
    // with the next key.
    reset();
    return replacement;
}

// Leaves the tracked word alone, but filling in may still open the prompt. The input comes back
// untrimmed when nothing was found.
QString TextExpanderHelper::expandWithString(const QString& text) {
    if (!m_dataSource)
        return text;
    const auto found = m_dataSource->textExpandForString(text.trimmed());
    if (!found)
        return text;
    const QString expanded = substituteplaceholders(found->first);
    return expanded.isEmpty() ? text : expanded;
}

qsizetype TextExpanderHelper::caretAfter(qsizetype start, const QString& text, qsizetype areaLength) const {
    const qint64 offset = m_cursorPosition == -1 ? text.size() : m_cursorPosition;
    return std::clamp<qint64>(start + offset, 0, areaLength);
}

QString TextExpanderHelper::substituteplaceholders(const QString& text) {
    QString filled = text;

    // The map holds each field once and in ascending order, so "$2 $1 $2" asks for "$1" and then
    // "$2". One digit is read per field: "$12" is field "$1" followed by a 2.
    QMap<QString, QString> sourceData;
    RegEx finder(QStringLiteral(R"(\$\d{1})"));
    for (RegExMatch m = finder.search(text); m.hasMatch(); m = finder.searchNext())
        sourceData.insert(m.subExpression(), QString());

    if (!sourceData.isEmpty()) {
        PlaceholderAnswer answer;
        if (m_prompter) {
            // Counts the prompt as open while ask runs its event loop, and stops counting at the
            // end of this block however it is left.
            const PlaceholderPrompter::OpenScope open;
            answer = m_prompter->ask(text, sourceData);
            m_clipboardmode = answer.copyToClipboard;
        }
        for (auto it = sourceData.cbegin(); it != sourceData.cend(); ++it) {
            const QString value = answer.values.value(it.key());
            // Must come before the replacement, because it looks for the placeholder that the
            // replacement removes.
            updateCursorPosition(filled, it.key(), value);
            filled =
                findAndReplace(filled, QLatin1Char('\\') + it.key() + QLatin1String("{1}"), literalReplacement(value));
        }
    }

    // One reading of the clock serves both tokens, so date and time belong to the same moment even
    // around midnight.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QLocale locale;
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(now.time(), QLocale::ShortFormat);
    const QString dateToken = QStringLiteral("{date}");
    const QString timeToken = QStringLiteral("{time}");
    updateCursorPosition(filled, dateToken, date);
    updateCursorPosition(filled, timeToken, time);
    filled = findAndReplace(filled, dateToken, literalReplacement(date));
    filled = findAndReplace(filled, timeToken, literalReplacement(time));
    return filled;
}

// The replacement is itself a pattern in which "$" has a meaning, so text to be inserted as it
// stands goes through literalReplacement first.
QString TextExpanderHelper::findAndReplace(const QString& source, const QString& pattern, const QString& replacement) {
    RegExOptions options;
    options.replaceAllMatches = true;
    RegEx re(pattern, options);
    re.setReplacementPattern(replacement);
    // A failed replace gives the source back unchanged, never part of the work.
    return re.replace(source).text;
}

// In "Dear $1," with the value "Ann" the field is found at 5, so offsets up to 5 + 1 + 2 = 8 move,
// -1 among them, and the caret lands at 5 + 3 = 8. A placeholder that does not occur changes
// nothing.
void TextExpanderHelper::updateCursorPosition(const QString& text, const QString& placeholder,
                                              const QString& replacement) {
    const qsizetype found = firstOccurrence(text, placeholder);
    if (found < 0)
        return;
    // found is 0-based here: the caret moves when it stands no further than one character past the end of
    // the first occurrence, and lands just after its replacement.
    if (m_cursorPosition <= found + 1 + placeholder.size())
        m_cursorPosition = int(std::min<qint64>(found + replacement.size(), std::numeric_limits<int>::max()));
}
