#include "texttools/TextWorkers.h"

#include "platform/RegEx.h"
#include "texttools/TextLines.h"
#include "texttools/TextToolError.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace TextWorkers {
namespace {

// The adapter's own replace cannot be cancelled; this loop checks the token between matches and
// builds the text once.
QString replaceEveryMatch(const RegEx& re, const QString& text, const CancelToken& cancel) {
    if (!re.isValid())
        throw TextToolError(re.errorString());
    const QString subject = RegEx::withValidUtf16(text);
    QString out;
    qsizetype copied = 0;
    qsizetype position = 0;
    qsizetype replaced = 0;
    while (position <= text.size()) {
        cancel.throwIfCancelled();
        const RegExMatch m = re.match(subject, position, RegEx::Anchoring::Anywhere, RegEx::Subject::Valid);
        if (m.failed())
            throw TextToolError(m.errorString());
        if (!m.hasMatch())
            break;
        out.append(QStringView(text).mid(copied, m.start() - copied));
        out.append(re.expandReplacement(m));
        copied = m.end();
        ++replaced;
        // Empty matches are refused by the options; the step only guards against looping forever.
        position = m.length() > 0 ? m.end() : m.end() + 1;
    }
    if (replaced == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

RegExOptions replaceAllOptions(bool caseSensitive) {
    RegExOptions options;
    options.caseSensitive = caseSensitive;
    options.matchEmpty = false;
    options.replaceAllMatches = true;
    return options;
}

// The key of a line of text within the folded form of the whole text.
QStringView keyOf(QStringView line, const QString& text, const QString& folded) {
    return line.isEmpty() ? QStringView() : QStringView(folded).mid(line.data() - text.constData(), line.size());
}

bool isTagStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'/' || u == u'!' || u == u'?';
}

} // namespace

QString replaceAll(const QString& sourceText, const QString& search, const QString& replace, bool caseSensitive,
                   const CancelToken& cancel) {
    RegEx re(search, replaceAllOptions(caseSensitive));
    re.setReplacementPattern(replace);
    return replaceEveryMatch(re, sourceText, cancel);
}

QString deleteTags(const QString& textSource, const CancelToken& cancel) {
    // A scan rather than a pattern: once no ">" follows a "<", no later "<" can open a tag either,
    // so a text full of stray "<" costs one pass instead of one pass per "<".
    QString out;
    out.reserve(textSource.size());
    qsizetype copied = 0;
    qsizetype position = 0;
    while (true) {
        cancel.throwIfCancelled();
        const qsizetype open = textSource.indexOf(u'<', position);
        if (open < 0 || open + 1 >= textSource.size())
            break;
        if (!isTagStart(textSource.at(open + 1))) {
            position = open + 1;
            continue;
        }
        const qsizetype close = textSource.indexOf(u'>', open + 2);
        if (close < 0)
            break;
        out.append(QStringView(textSource).mid(copied, open - copied));
        copied = close + 1;
        position = close + 1;
    }
    out.append(QStringView(textSource).mid(copied));
    return out.trimmed();
}

QString sortLines(const QString& textSource, const CancelToken& cancel) {
    // Folding never looks across a line end, so the folded text holds every line's key in place.
    const QString folded = TextLines::caseFoldKey(textSource);
    const QList<QStringView> lines = TextLines::split(textSource);
    struct Entry {
        // The key's first four units, so that most comparisons need not reach the text.
        std::uint64_t head;
        QStringView key;
        QStringView line;
    };
    std::vector<Entry> entries;
    entries.reserve(lines.size());
    for (const QStringView line : lines) {
        const QStringView key = keyOf(line, textSource, folded);
        std::uint64_t head = 0;
        for (qsizetype i = 0; i < 4; ++i)
            head = head << 16 | (i < key.size() ? key[i].unicode() : 0u);
        entries.push_back({head, key, line});
    }
    cancel.throwIfCancelled();
    unsigned comparisons = 0;
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        // A sort cannot be paused; looking at the token now and then keeps Cancel quick on huge texts.
        if ((++comparisons & 0x3fff) == 0)
            cancel.throwIfCancelled();
        // Unit 0 pads a short key, so equal heads still leave the order to the whole keys.
        return a.head != b.head ? a.head < b.head : a.key < b.key;
    });
    QList<QStringView> sorted;
    sorted.reserve(lines.size());
    for (const Entry& e : entries)
        sorted.append(e.line);
    return TextLines::join(sorted);
}

QString deleteDuplicatedLines(const QString& textsource, const CancelToken& cancel) {
    const QString folded = TextLines::caseFoldKey(textsource);
    const QList<QStringView> lines = TextLines::split(textsource);
    QSet<QStringView> seen;
    seen.reserve(lines.size());
    QList<QStringView> kept;
    kept.reserve(lines.size());
    for (const QStringView line : lines) {
        cancel.throwIfCancelled();
        const qsizetype before = seen.size();
        seen.insert(keyOf(line, textsource, folded));
        if (seen.size() > before)
            kept.append(line);
    }
    return TextLines::join(kept);
}

QString straightenQuotes(const QString& textSource, const CancelToken& cancel) {
    QString out = textSource;
    QChar* c = out.data();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if ((i & 0xffff) == 0)
            cancel.throwIfCancelled();
        const char16_t u = c[i].unicode();
        if (u == 0x201C || u == 0x201D || u == 0x02DD)
            c[i] = u'"';
    }
    return out;
}

QString insertEndOfLine(const QString& textsource, const CancelToken& cancel) {
    cancel.throwIfCancelled();
    return TextLines::join(TextLines::split(textsource), u"\n\n") + QLatin1Char('\n');
}

QString removeEndOfLine(const QString& textSource, const CancelToken& cancel) {
    const QList<QStringView> lines = TextLines::split(textSource);
    QList<QStringView> kept;
    kept.reserve(lines.size());
    for (const QStringView line : lines) {
        cancel.throwIfCancelled();
        if (!line.isEmpty())
            kept.append(line);
    }
    return TextLines::join(kept);
}

QString concatLines(const QString& textsource, const QString& concatenation, const CancelToken& cancel) {
    QList<QStringView> lines = TextLines::split(textsource);
    for (QStringView& line : lines) {
        cancel.throwIfCancelled();
        line = line.trimmed();
    }
    return TextLines::join(lines, concatenation);
}

QString prefixSuffixProcess(const QString& TextSource, const PrefixSuffixSettings& settings,
                            const CancelToken& cancel) {
    const QList<QStringView> lines = TextLines::split(TextSource);
    const qsizetype added = (settings.action && settings.doPrefix ? settings.prefix.size() : 0) +
                            (settings.action && settings.doSuffix ? settings.suffix.size() : 0) + 1;
    QString out;
    out.reserve(TextSource.size() + added * lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        cancel.throwIfCancelled();
        QStringView line = lines.at(i);
        if (i > 0)
            out.append(u'\n');
        if (settings.action) {
            if (settings.doPrefix)
                out.append(settings.prefix);
            out.append(line);
            if (settings.doSuffix)
                out.append(settings.suffix);
            continue;
        }
        if (settings.doPrefix && line.startsWith(settings.prefix, Qt::CaseInsensitive))
            line = line.mid(settings.prefix.size());
        if (settings.doSuffix && line.endsWith(settings.suffix, Qt::CaseInsensitive))
            line.chop(settings.suffix.size());
        out.append(line);
    }
    return out;
}

QString numberLines(const QString& textSource, const NumberLinesSettings& settings, const CancelToken& cancel) {
    if (!settings.add) {
        // The suffix is taken literally: pasted into the pattern as typed, "+", "|" or ")" changed
        // what was removed or made the pattern fail.
        RegEx re(QStringLiteral("^\\d+") + QRegularExpression::escape(settings.suffixText), replaceAllOptions(false));
        return replaceEveryMatch(re, textSource, cancel);
    }
    const QList<QStringView> lines = TextLines::split(textSource);
    QString out;
    out.reserve(textSource.size() + lines.size() * (12 + settings.suffixText.size()));
    // Unsigned, so that stepping past the 32-bit range wraps instead of being undefined.
    std::uint32_t number = static_cast<std::uint32_t>(settings.startNumber);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        cancel.throwIfCancelled();
        if (i > 0)
            out.append(u'\n');
        out.append(QString::number(static_cast<qint32>(number)));
        if (settings.DoSuffixText)
            out.append(settings.suffixText);
        out.append(lines.at(i));
        number += static_cast<std::uint32_t>(settings.incrementBy);
    }
    return out;
}

} // namespace TextWorkers
