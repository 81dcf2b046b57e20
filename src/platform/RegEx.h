#pragma once

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringView>

// The options every pattern search in the program starts from. They differ from Qt's defaults:
// letters match regardless of case, "^" and "$" match at every line, and an empty match counts.
struct RegExOptions {
    bool caseSensitive = false;
    bool greedy = true;
    // Off: a match of length zero is never reported.
    bool matchEmpty = true;
    // Off: a replace changes only the first match.
    bool replaceAllMatches = false;
    // On: "^" and "$" match only at the start and end of the whole text.
    bool treatTargetAsOneLine = false;
};

// One search result. An engine failure (a pattern that does not compile, a match or stack limit
// reached on this text) is its own outcome, never reported as "no match".
class RegExMatch {
public:
    enum class Status { NoMatch, Match, Error };

    RegExMatch() = default;

    Status status() const { return m_status; }
    bool hasMatch() const { return m_status == Status::Match; }
    bool failed() const { return m_status == Status::Error; }
    QString errorString() const { return m_error; }

    // Offsets are UTF-16 positions in the searched text; -1 for a sub-expression that took no part.
    qsizetype start(int subExpression = 0) const;
    qsizetype length(int subExpression = 0) const;
    qsizetype end(int subExpression = 0) const;
    QString subExpression(int n = 0) const;
    // Sub-expressions of the pattern, not counting the whole match.
    int subExpressionCount() const;

private:
    friend class RegEx;
    static RegExMatch fromEngine(QRegularExpressionMatch match);
    static RegExMatch error(const QString& message);

    Status m_status = Status::NoMatch;
    QString m_error;
    QRegularExpressionMatch m_match;
};

struct RegExReplaceResult {
    // False when the engine failed; text is then the target unchanged, never a partial result.
    bool ok = true;
    QString text;
    qsizetype replacements = 0;
    QString errorString;
};

// A Perl-compatible pattern with the program's defaults, its replacement syntax ("$" and one digit
// inserts that sub-expression, "\$" a dollar sign) and a search that can continue where it stopped.
// Every search and replace of the program goes through this class so that each result is checked.
class RegEx {
public:
    enum class Anchoring { Anywhere, AtStart };
    // A subject known to hold no lone surrogate is not checked again before each search, which
    // would otherwise cost a pass over the rest of a long text for every search in it.
    enum class Subject { Unchecked, Valid };

    RegEx() = default;
    explicit RegEx(const QString& searchPattern, RegExOptions options = {});

    void setSearchPattern(const QString& pattern);
    QString searchPattern() const { return m_pattern; }
    void setReplacementPattern(const QString& replacement) { m_replacement = replacement; }
    QString replacementPattern() const { return m_replacement; }
    void setOptions(const RegExOptions& options);
    RegExOptions options() const { return m_options; }

    // Whether the pattern compiles; errorOffset() is a position in the pattern as given.
    bool isValid() const;
    QString errorString() const;
    qsizetype errorOffset() const;

    // The first match at or after start; the target is kept for searchNext(). A start inside a
    // character (between the halves of a surrogate pair) is moved back to the character's start.
    RegExMatch search(const QString& target, qsizetype start = 0);
    // Continues in the kept target after the end of the previous match (an empty match never
    // repeats at the same place).
    RegExMatch searchNext();
    // Makes the next searchNext() start over at the beginning of the kept target.
    void rewind();

    // A one-off search in a view; AtStart matches only at exactly start. The match refers to the
    // view's characters, which must outlive it. Safe to call from several threads at once.
    RegExMatch match(QStringView subject, qsizetype start = 0, Anchoring anchoring = Anchoring::Anywhere,
                     Subject subjectState = Subject::Unchecked) const;

    // Replaces the first match at or after start, or every one with replaceAllMatches, by the
    // replacement pattern; text before start is kept as it is.
    RegExReplaceResult replace(const QString& target, qsizetype start = 0) const;

    // The replacement pattern written out for one match.
    QString expandReplacement(const RegExMatch& match) const;
    static QString expandReplacement(const QString& replacement, const RegExMatch& match);

    // The start of the character that holds position (a position between surrogate halves moves
    // back by one); positions outside the text are clamped to it.
    static qsizetype codePointBoundary(QStringView text, qsizetype position);

    // Text can hold a lone surrogate (half a character) that UTF-8 cannot; the engine refuses such
    // a text. It is searched with each lone surrogate read as U+FFFD, which keeps every position.
    static bool isValidUtf16(QStringView text);
    static QString withValidUtf16(const QString& text);

private:
    const QRegularExpression& engine(bool notEmptyAtStart) const;
    RegExMatch run(const QRegularExpression& re, QStringView subject, qsizetype start,
                   QRegularExpression::MatchOptions matchOptions, Subject subjectState) const;

    QString m_pattern;
    QString m_replacement;
    RegExOptions m_options;
    // Prefix of verbs put before the pattern; compile error offsets are reported without it.
    qsizetype m_prefixLength = 0;
    QRegularExpression m_re;
    // The same pattern refusing an empty match at the search start, for going on after one.
    QRegularExpression m_reNotEmptyAtStart;

    QString m_target;
    qsizetype m_next = 0;
    bool m_lastWasEmpty = false;
};
