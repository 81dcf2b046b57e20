/*
 * Works out text edits without touching a widget. Some functions return a whole new text; the
 * others return an EditorChange, which names the stretch to replace, its new content and the caret
 * or selection to set afterwards, counted in the changed text. Selections passed in go through
 * clampedSelection first, so positions outside the text are pulled inside. Positions count UTF-16
 * units, which is why single characters are read and written with surrogate pairs in mind.
 */
#include "texttools/EditorCommands.h"

#include "texttools/TextLines.h"
#include "texttools/TextNumbers.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <utility>

// Works on a copy; a change that removes nothing is a plain insertion at start.
QString EditorChange::appliedTo(const QString& text) const {
    QString out = text;
    out.replace(start, removed, inserted);
    return out;
}

namespace EditorCommands {
namespace {

struct Range {
    qsizetype start;
    qsizetype length;
};

// The start is clamped first, then the length against what remains: in a text of 10, start 8 and
// length 5 become 8 and 2, and a negative length becomes 0.
Range clampedSelection(const QString& text, qsizetype selStart, qsizetype selLength) {
    const qsizetype start = std::clamp<qsizetype>(selStart, 0, text.size());
    return {start, std::clamp<qsizetype>(selLength, 0, text.size() - start)};
}

// A lone surrogate is returned as its own unit value, and the bounds test keeps a high one at the
// end from reading past the text. The index itself must be valid.
char32_t characterAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

// Replaces the character at i by one of the same width; the case mappings used here never change it.
void setCharacterAt(QString& text, qsizetype i, char32_t from, char32_t to) {
    // Keeping the width keeps positions valid: titleCase and capitalizeLines find them in the
    // original text and write to the copy.
    if (from == to || QChar::requiresSurrogates(from) != QChar::requiresSurrogates(to))
        return;
    if (QChar::requiresSurrogates(to)) {
        text[i] = QChar(QChar::highSurrogate(to));
        text[i + 1] = QChar(QChar::lowSurrogate(to));
    } else {
        text[i] = QChar(char16_t(to));
    }
}

QString withCase(QString text, LetterCase letterCase) {
    return letterCase == LetterCase::Lower ? std::move(text).toLower() : std::move(text).toUpper();
}

// Qt moves the rest of the text along for every character its case change makes longer ("ß" becomes "SS"), which
// takes time that grows with the square of the text; a piece at a time, only with the piece. Case mappings do not
// look at the characters around, so the pieces change as the whole would.
QString withCaseInPieces(const QString& text, LetterCase letterCase) {
    constexpr qsizetype piece = 64;
    if (text.size() <= piece)
        return withCase(text, letterCase);
    QString out;
    out.reserve(text.size());
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = std::min(from + piece, text.size());
        // A cut inside a surrogate pair would leave two halves that have no case mapping, so such
        // a piece takes 65 units instead of 64.
        if (to < text.size() && text.at(to - 1).isHighSurrogate())
            ++to;
        out += withCase(text.mid(from, to - from), letterCase);
        from = to;
    }
    return out;
}

} // namespace

// Changes only the first letter of a word and keeps the rest: "iOS notes" becomes "IOS Notes". The
// walk ends when toNextBoundary answers -1.
QString titleCase(const QString& text) {
    QString out = text;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.toStart();
    for (qsizetype p = 0; p >= 0 && p < text.size(); p = words.toNextBoundary()) {
        // A boundary that merely ends a word is passed over, or the space after it would be taken
        // for a word's start.
        if (!(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            continue;
        const char32_t c = characterAt(text, p);
        if (QChar::isLetter(c))
            setCharacterAt(out, p, c, QChar::toTitleCase(c));
    }
    return out;
}

// Only the character directly at the line's start is looked at, so an indented line stays as it
// is.
QString capitalizeLines(const QString& text) {
    QString out = text;
    for (qsizetype p = 0; p < text.size(); ++p) {
        if (p == 0 || text.at(p - 1) == u'\n') {
            const char32_t c = characterAt(text, p);
            setCharacterAt(out, p, c, QChar::toUpper(c));
        }
    }
    return out;
}

EditorChange changeCase(const QString& text, qsizetype selStart, qsizetype selLength, LetterCase letterCase) {
    const Range selection = clampedSelection(text, selStart, selLength);
    // Without a selection the whole text changes and the caret keeps its position, pulled back
    // only if the new text is shorter than that.
    if (selection.length < 1) {
        const QString changed = withCaseInPieces(text, letterCase);
        return {0, text.size(), changed, std::min(selection.start, changed.size()), 0};
    }
    // Upper case can lengthen a text ("ß" becomes "SS"), so the caret is placed after the new text.
    const QString changed = withCaseInPieces(text.mid(selection.start, selection.length), letterCase);
    return {selection.start, selection.length, changed, selection.start + changed.size(), 0};
}

QString trimLines(const QString& text) {
    QList<QStringView> lines = TextLines::split(text);
    // The lines are views into text, so trimming narrows them without copying; text must outlive
    // them until join has run.
    for (QStringView& line : lines)
        line = line.trimmed();
    return TextLines::join(lines);
}

// Trims the selection as one stretch: white space and line breaks at its two ends go, those inside
// stay.
EditorChange trimSelection(const QString& text, qsizetype selStart, qsizetype selLength) {
    const Range selection = clampedSelection(text, selStart, selLength);
    const QString trimmed = text.mid(selection.start, selection.length).trimmed();
    return {selection.start, selection.length, trimmed, selection.start + trimmed.size(), 0};
}

QString shiftLeft(const QString& text) {
    QList<QStringView> lines = TextLines::split(text);
    for (QStringView& line : lines) {
        // At most one tab goes from each line, and leading spaces are left alone.
        if (line.startsWith(u'\t'))
            line = line.mid(1);
    }
    return TextLines::join(lines);
}

QString shiftRight(const QString& text) {
    const QList<QStringView> lines = TextLines::split(text);
    QString out;
    out.reserve(text.size() + lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(u'\n');
        // Only the last line is spared a tab when empty; an empty line further up gets one.
        const bool emptyLast = i == lines.size() - 1 && lines.at(i).isEmpty();
        if (!emptyLast)
            out.append(u'\t');
        out.append(lines.at(i));
    }
    return out;
}

std::optional<EditorChange> exchangeCharacters(const QString& text, qsizetype caret) {
    if (caret <= 0 || caret >= text.size())
        return std::nullopt;
    // What the user sees as one character (a letter and its marks, an emoji with its modifiers, a flag) moves
    // whole, and the caret inside one exchanges nothing.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(caret);
    if (!clusters.isAtBoundary())
        return std::nullopt;
    const qsizetype before = clusters.toPreviousBoundary();
    // The step back moved the finder, so it is set to the caret again; otherwise the next boundary
    // found would be the caret itself.
    clusters.setPosition(caret);
    const qsizetype after = clusters.toNextBoundary();
    if (before < 0 || after < 0)
        return std::nullopt;
    const QString next = text.mid(caret, after - caret);
    // For "a" followed by an emoji of two units, with the caret at 1, before is 0 and after is 3;
    // the emoji goes first and the caret moves to 0 + 2 = 2, still between the two.
    return EditorChange{before, after - before, next + text.mid(before, caret - before), before + next.size(), 0};
}

// The new line goes to the end of the text wherever the selection is. A selection that starts in
// the last line can have its part of the copy replaced, by the prompt's answer or by its number
// plus 10; otherwise the line is copied unchanged and the selection stays.
EditorChange repeatLastLine(const QString& text, qsizetype selStart, qsizetype selLength, bool withSubstitution,
                            const ReplacementPrompt& prompt) {
    // With no line break lastIndexOf gives -1, so the last line starts at 0.
    const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
    const Range selection = clampedSelection(text, selStart, selLength);
    EditorChange change{text.size(), 0, {}, selection.start, selection.length};
    if (selection.length > 0 && selection.start >= lineStart) {
        const QString selected = text.mid(selection.start, selection.length);
        std::optional<QString> part;
        if (withSubstitution) {
            part = prompt ? prompt(selected) : selected;
        } else if (const double number = TextNumbers::readNumber(selected); number > 0) {
            part = QString::number(TextNumbers::toInt32Saturating(number + 10));
        }
        if (part) {
            // The copy keeps what stood around the selected part, not around its first occurrence.
            const QStringView head = QStringView(text).mid(lineStart, selection.start - lineStart);
            change.inserted = QStringLiteral("\n");
            change.inserted.append(head).append(*part).append(
                QStringView(text).mid(selection.start + selection.length));
            // With the text "20 PRINT" and "20" selected, the copy reads "30 PRINT" and its "30"
            // is selected: start 8 + 1 + 0 = 9, length 2.
            change.selectionStart = text.size() + 1 + head.size();
            change.selectionLength = part->size();
            return change;
        }
    }
    change.inserted = QStringLiteral("\n");
    change.inserted.append(QStringView(text).mid(lineStart));
    return change;
}

double clampedTextSize(double size) {
    // NaN compares false with both limits, so std::clamp would let it through.
    if (std::isnan(size))
        return minimumTextSize;
    return std::clamp(size, minimumTextSize, maximumTextSize);
}

double steppedTextSize(double size, int step) {
    return clampedTextSize(size + step);
}

bool fitsPasteAsPlainText(const QString& clipboardText) {
    // Counts UTF-16 units: 48 still fit, 49 do not.
    return clipboardText.size() < 49;
}

} // namespace EditorCommands
