/*
 * Finds the hits of a pattern and replaces them with what a callback returns, in one of two ways.
 * continuing goes on behind each hit and never looks at replaced text again, while restarting
 * edits the text in a gap buffer and steps back after each replacement. Both search through
 * findSkippingFailures, so an engine failure costs one start position rather than the pass, and
 * both return the number of failures. The text is made valid UTF-16 up front and the searches rely
 * on that, so positions must not fall inside a surrogate pair.
 */
#include "markdown/PatternScan.h"

#include "platform/RegEx.h"

#include <algorithm>
#include <cstring>

namespace {

// At the end of the text this gives size + 1, the value that ends the callers' loops.
qsizetype nextCodePoint(QStringView text, qsizetype position) {
    if (position + 1 < text.size() && text.at(position).isHighSurrogate() && text.at(position + 1).isLowSurrogate())
        return position + 2;
    return position + 1;
}

// Text with a gap that follows the scan, so a run of splices moving through the text costs time
// in proportion to the text once, not a copy of the whole rest per splice. The text is the part
// before the gap followed by the part after it.
class GapText {
public:
    // The gap starts in front of the text: 1000 characters get a gap of 500, so m_tail is 500 in a
    // buffer of 1500.
    explicit GapText(const QString& text) {
        const qsizetype slack = std::max<qsizetype>(256, text.size() / 2);
        m_buf.resize(text.size() + slack);
        m_head = 0;
        m_tail = slack;
        std::memcpy(data() + m_tail, text.constData(), text.size() * sizeof(QChar));
    }

    qsizetype gap() const { return m_head; }
    QStringView beforeGap() const { return QStringView(m_buf).left(m_head); }
    QStringView afterGap() const { return QStringView(m_buf).mid(m_tail); }
    QString toString() const {
        QString text;
        text.reserve(m_head + afterGap().size());
        text.append(beforeGap());
        text.append(afterGap());
        return text;
    }

    // position counts characters of the text without the gap. Just the characters between the old
    // and the new place move; source and target can overlap, hence memmove.
    void moveGapTo(qsizetype position) {
        if (position < m_head) {
            const qsizetype k = m_head - position;
            std::memmove(data() + m_tail - k, data() + position, k * sizeof(QChar));
            m_tail -= k;
            m_head = position;
        } else if (position > m_head) {
            const qsizetype k = position - m_head;
            std::memmove(data() + m_head, data() + m_tail, k * sizeof(QChar));
            m_head += k;
            m_tail += k;
        }
    }

    // Replaces length characters after the gap by text, which then starts right after the gap.
    void replaceAfterGap(qsizetype length, QStringView text) {
        // The old characters are dropped by widening the gap over them, and the new ones fill its
        // end: with a gap of 256, replacing 5 characters by 12 leaves 249. text must not point
        // into m_buf, which may be overwritten or exchanged here.
        m_tail += length;
        if (m_tail - m_head < text.size())
            grow(text.size());
        m_tail -= text.size();
        std::memcpy(data() + m_tail, text.data(), text.size() * sizeof(QChar));
    }

private:
    QChar* data() { return m_buf.data(); }

    void grow(qsizetype needed) {
        const qsizetype after = m_buf.size() - m_tail;
        // The spare room grows with the text, so repeated growth stays rare.
        const qsizetype gap = needed + std::max<qsizetype>(256, (m_head + after) / 2);
        QString bigger;
        bigger.resize(m_head + gap + after);
        std::memcpy(bigger.data(), m_buf.constData(), m_head * sizeof(QChar));
        std::memcpy(bigger.data() + m_head + gap, m_buf.constData() + m_tail, after * sizeof(QChar));
        m_buf = std::move(bigger);
        m_tail = m_head + gap;
    }

    QString m_buf;
    qsizetype m_head = 0;
    qsizetype m_tail = 0;
};

} // namespace

namespace PatternScan {

// A surrogate without its partner counts as 3 bytes. U+0061, U+00E9 and U+20AC together give 1 + 2
// + 3 = 6.
qsizetype utf8Length(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// Steps back over whole code points until at least bytes are counted or the text begins. It can
// overshoot: 3 bytes back over two-byte letters passes two of them.
qsizetype startBefore(QStringView text, qsizetype end, qsizetype bytes) {
    qsizetype position = end;
    qsizetype counted = 0;
    while (position > 0 && counted < bytes) {
        qsizetype from = position - 1;
        if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
            --from;
        counted += utf8Length(text.mid(from, position - from));
        position = from;
    }
    return position;
}

RegExMatch findSkippingFailures(const RegEx& re, QStringView subject, qsizetype from, int& failures,
                                bool subjectIsValid) {
    if (!re.isValid()) {
        ++failures;
        return {};
    }
    const RegEx::Subject state = subjectIsValid ? RegEx::Subject::Valid : RegEx::Subject::Unchecked;
    qsizetype position = from;
    for (;;) {
        RegExMatch m = re.match(subject, position, RegEx::Anchoring::Anywhere, state);
        if (!m.failed())
            return m;
        // The engine does not say where it failed: try the start positions one by one, which is
        // what it does itself, and step over the one that fails.
        for (;;) {
            if (position > subject.size())
                return {};
            m = re.match(subject, position, RegEx::Anchoring::AtStart, state);
            if (m.hasMatch())
                return m;
            const bool failedHere = m.failed();
            // Moves on after a plain miss too; after a failure the break returns to the faster
            // search from the next start position.
            position = nextCodePoint(subject, position);
            if (failedHere) {
                ++failures;
                break;
            }
        }
    }
}

int continuing(QString& text, const RegEx& re, const Replacement& replacement) {
    // Checked once here rather than by the engine before each of many searches.
    const QString target = RegEx::withValidUtf16(text);
    QString out;
    qsizetype copied = 0;
    qsizetype position = 0;
    int failures = 0;
    bool replaced = false;
    while (position <= target.size()) {
        const RegExMatch m = findSkippingFailures(re, target, position, failures, true);
        if (!m.hasMatch())
            break;
        out.append(QStringView(target).mid(copied, m.start() - copied));
        out.append(replacement(m.subExpression(0)));
        copied = m.end();
        replaced = true;
        // After an empty hit the search must advance or it would find the same one forever. copied
        // stays behind, so the character stepped over still reaches the output.
        position = m.length() > 0 ? m.end() : nextCodePoint(target, m.end());
    }
    if (replaced) {
        out.append(QStringView(target).mid(copied));
        text = out;
    }
    return failures;
}

// The replacement must remove something the pattern needs, such as its markers; otherwise the same
// place would match again without end.
int restarting(QString& text, const RegEx& re, const Replacement& replacement) {
    GapText live(RegEx::withValidUtf16(text));
    qsizetype from = 0;
    int failures = 0;
    bool replaced = false;
    for (;;) {
        live.moveGapTo(from);
        // The engine sees the text from from onwards as a whole subject, so a "^" in the pattern
        // could match there in mid-line.
        const RegExMatch m = findSkippingFailures(re, live.afterGap(), 0, failures, true);
        if (!m.hasMatch())
            break;
        // Position, length and hit text are read before the edits below, which move the characters
        // the match was found in.
        const qsizetype start = from + m.start();
        const qsizetype length = m.length();
        const QString written = RegEx::withValidUtf16(replacement(m.subExpression(0)));
        live.moveGapTo(start);
        live.replaceAfterGap(length, written);
        replaced = true;
        // Goes back as many bytes as were written, so a new hit can begin before the replacement
        // and include it. "[a](b)" becomes a link of 17 bytes, so the search resumes 17 ASCII
        // characters earlier, or at 0.
        from = startBefore(live.beforeGap(), start, utf8Length(written));
    }
    if (replaced)
        text = live.toString();
    return failures;
}

} // namespace PatternScan
