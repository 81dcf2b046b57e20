/*
 * Builds Qt regular expressions out of the program's own options and pattern verbs, and turns each
 * engine result into match, no match or error. Single searches, continued searches and replacing
 * all meet in run(), which checks the pattern, the start and the UTF-16 of the subject before the
 * engine sees them. search() stores the target and a position that searchNext() moves on, while
 * match() and replace() leave that state untouched. Both walks over a text carry a position and
 * whether the last match was empty, and from these choose which of the two compiled expressions
 * goes next.
 */
#include "platform/RegEx.h"

#include <algorithm>
#include <utility>

namespace {
// PCRE2 start-of-pattern verbs: Qt has no match options for them.
const QString notEmptyVerb = QStringLiteral("(*NOTEMPTY)");
// Refuses an empty match only at the offset where the search begins; one further on still counts.
const QString notEmptyAtStartVerb = QStringLiteral("(*NOTEMPTY_ATSTART)");

QRegularExpression::PatternOptions patternOptions(const RegExOptions& options) {
    QRegularExpression::PatternOptions result = QRegularExpression::NoPatternOption;
    if (!options.caseSensitive)
        result |= QRegularExpression::CaseInsensitiveOption;
    if (!options.treatTargetAsOneLine)
        result |= QRegularExpression::MultilineOption;
    // Inverted greediness makes plain quantifiers lazy, and a "?" after one makes it greedy again.
    if (!options.greedy)
        result |= QRegularExpression::InvertedGreedinessOption;
    return result;
}
} // namespace

qsizetype RegExMatch::start(int subExpression) const {
    return hasMatch() ? m_match.capturedStart(subExpression) : -1;
}

qsizetype RegExMatch::length(int subExpression) const {
    // A sub-expression that took no part has start -1 and so length 0; an empty one also has
    // length 0, so only start() tells them apart.
    return hasMatch() && m_match.capturedStart(subExpression) >= 0 ? m_match.capturedLength(subExpression) : 0;
}

qsizetype RegExMatch::end(int subExpression) const {
    return hasMatch() ? m_match.capturedEnd(subExpression) : -1;
}

QString RegExMatch::subExpression(int n) const {
    return hasMatch() ? m_match.captured(n) : QString();
}

int RegExMatch::subExpressionCount() const {
    return hasMatch() ? m_match.regularExpression().captureCount() : 0;
}

RegExMatch RegExMatch::fromEngine(QRegularExpressionMatch match) {
    RegExMatch result;
    if (!match.isValid()) {
        // Qt keeps the engine's reason to itself; what is known is that the text was not searched
        // to the end.
        result.m_status = Status::Error;
        result.m_error = QStringLiteral("The pattern is too complex for this text.");
        return result;
    }
    result.m_status = match.hasMatch() ? Status::Match : Status::NoMatch;
    result.m_match = std::move(match);
    return result;
}

RegExMatch RegExMatch::error(const QString& message) {
    RegExMatch result;
    result.m_status = Status::Error;
    result.m_error = message;
    return result;
}

RegEx::RegEx(const QString& searchPattern, RegExOptions options) : m_pattern(searchPattern), m_options(options) {
    setSearchPattern(searchPattern);
}

// The stored target and position stay as they are, so searchNext() goes on from the same place
// with the new pattern.
void RegEx::setSearchPattern(const QString& pattern) {
    m_pattern = pattern;
    // The prefix depends on m_options, so a change of options has to compile again, as
    // setOptions() does.
    const QString prefix = m_options.matchEmpty ? QString() : notEmptyVerb;
    m_prefixLength = prefix.size();
    // Both compile on first use; the second only matters where empty matches count.
    m_re = QRegularExpression(prefix + pattern, patternOptions(m_options));
    m_reNotEmptyAtStart =
        m_options.matchEmpty ? QRegularExpression(notEmptyAtStartVerb + pattern, patternOptions(m_options)) : m_re;
}

void RegEx::setOptions(const RegExOptions& options) {
    m_options = options;
    setSearchPattern(m_pattern);
}

bool RegEx::isValid() const {
    return m_re.isValid();
}

QString RegEx::errorString() const {
    return m_re.isValid() ? QString() : m_re.errorString();
}

qsizetype RegEx::errorOffset() const {
    // With matchEmpty off the prefix is 11 characters long, so an engine offset of 15 is reported
    // as 4.
    return m_re.isValid() ? -1 : std::max<qsizetype>(0, m_re.patternErrorOffset() - m_prefixLength);
}

const QRegularExpression& RegEx::engine(bool notEmptyAtStart) const {
    return notEmptyAtStart ? m_reNotEmptyAtStart : m_re;
}

RegExMatch RegEx::run(const QRegularExpression& re, QStringView subject, qsizetype start,
                      QRegularExpression::MatchOptions matchOptions, Subject subjectState) const {
    if (!re.isValid())
        return RegExMatch::error(re.errorString());
    // A start equal to the size is still searched, since an empty match can lie at the very end.
    if (start > subject.size())
        return {};
    if (subjectState == Subject::Unchecked && !isValidUtf16(subject)) {
        // Searched as a text of its own, which the match then keeps alive.
        return RegExMatch::fromEngine(re.match(withValidUtf16(subject.toString()), codePointBoundary(subject, start),
                                               QRegularExpression::NormalMatch,
                                               matchOptions | QRegularExpression::DontCheckSubjectStringMatchOption));
    }
    // The engine's own check is switched off, which Qt allows only for valid UTF-16. That is why
    // each path here needs a checked or repaired subject and a start that does not split a
    // surrogate pair.
    return RegExMatch::fromEngine(re.match(subject, codePointBoundary(subject, start), QRegularExpression::NormalMatch,
                                           matchOptions | QRegularExpression::DontCheckSubjectStringMatchOption));
}

RegExMatch RegEx::search(const QString& target, qsizetype start) {
    m_target = withValidUtf16(target);
    // One past the end makes run() answer no match.
    m_next = start > target.size() ? target.size() + 1 : codePointBoundary(target, start);
    m_lastWasEmpty = false;
    return searchNext();
}

RegExMatch RegEx::searchNext() {
    // The match refers to the characters of m_target, so read its captures before another search()
    // replaces the target.
    RegExMatch result = run(engine(m_lastWasEmpty), m_target, m_next, {}, Subject::Valid);
    if (result.hasMatch()) {
        m_next = result.end();
        m_lastWasEmpty = result.length() == 0;
    } else if (!result.failed()) {
        // Later calls keep answering no match until rewind() or search(). After an engine failure
        // the position stays, so the next call tries the same search again.
        m_next = m_target.size() + 1;
        m_lastWasEmpty = false;
    }
    return result;
}

void RegEx::rewind() {
    m_next = 0;
    m_lastWasEmpty = false;
}

RegExMatch RegEx::match(QStringView subject, qsizetype start, Anchoring anchoring, Subject subjectState) const {
    return run(m_re, subject, start,
               anchoring == Anchoring::AtStart ? QRegularExpression::AnchorAtOffsetMatchOption
                                               : QRegularExpression::NoMatchOption,
               subjectState);
}

RegExReplaceResult RegEx::replace(const QString& target, qsizetype start) const {
    RegExReplaceResult result;
    result.text = target;
    if (start > target.size())
        return result;
    // Matched in the checked copy, whose positions are those of the target; copied from the target.
    const QString subject = withValidUtf16(target);
    QString out;
    qsizetype copied = 0;
    qsizetype position = codePointBoundary(target, start);
    bool lastWasEmpty = false;
    // With all matches replaced, "a*" by "-" in "baa" matches empty at 0, "aa" at 1 and empty at
    // 3, giving "-b--". After each empty match the position stays put, and the other expression
    // keeps the loop from finding it again.
    while (position <= target.size()) {
        const RegExMatch m = run(engine(lastWasEmpty), subject, position, {}, Subject::Valid);
        if (m.failed()) {
            result.ok = false;
            result.errorString = m.errorString();
            result.replacements = 0;
            return result;
        }
        if (!m.hasMatch())
            break;
        out.append(QStringView(target).mid(copied, m.start() - copied));
        // Captures come from the checked copy, so a lone surrogate inside an inserted
        // sub-expression comes out as U+FFFD.
        out.append(expandReplacement(m));
        copied = m.end();
        ++result.replacements;
        if (!m_options.replaceAllMatches)
            break;
        position = m.end();
        lastWasEmpty = m.length() == 0;
    }
    if (result.replacements > 0) {
        out.append(QStringView(target).mid(copied));
        result.text = out;
    }
    return result;
}

QString RegEx::expandReplacement(const RegExMatch& match) const {
    return expandReplacement(m_replacement, match);
}

// A backslash is special only directly before "$", and a "$" without an ASCII digit after it is
// copied as it is. "$0" inserts the whole match.
QString RegEx::expandReplacement(const QString& replacement, const RegExMatch& match) {
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        const bool hasNext = i + 1 < replacement.size();
        if (c == QLatin1Char('\\') && hasNext && replacement.at(i + 1) == QLatin1Char('$')) {
            out.append(QLatin1Char('$'));
            ++i;
        } else if (c == QLatin1Char('$') && hasNext && replacement.at(i + 1).isDigit() &&
                   replacement.at(i + 1).unicode() < 0x80) {
            // One digit only: "$10" is the first sub-expression followed by "0".
            const int n = replacement.at(i + 1).unicode() - '0';
            // A number above the count inserts nothing, and its digit is dropped too: with two
            // sub-expressions, "a$3b" gives "ab".
            if (n <= match.subExpressionCount())
                out.append(match.subExpression(n));
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

qsizetype RegEx::codePointBoundary(QStringView text, qsizetype position) {
    if (position <= 0)
        return 0;
    if (position >= text.size())
        return text.size();
    // In a text of one letter and one surrogate pair, position 2 is the low half and becomes 1.
    if (text.at(position).isLowSurrogate() && text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

bool RegEx::isValidUtf16(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

QString RegEx::withValidUtf16(const QString& text) {
    if (isValidUtf16(text))
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Pairs are skipped just as in isValidUtf16(), so the result passes that check. Each lone
        // half is swapped for one unit, so the length stays the same.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}
