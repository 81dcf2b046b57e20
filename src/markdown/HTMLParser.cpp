#include "markdown/HTMLParser.h"

#include "markdown/MarkdownPatterns.h"
#include "markdown/PatternScan.h"
#include "platform/RegEx.h"

#include <QStringList>
#include <QtGlobal>
#include <utility>

namespace {

const QChar lineEnd = QLatin1Char('\n');

RegExOptions noEmptyMatch() {
    RegExOptions options;
    options.matchEmpty = false;
    return options;
}

RegEx ruleEngine() {
    RegExOptions options;
    options.replaceAllMatches = true;
    RegEx re(MarkdownPatterns::rule, options);
    re.setReplacementPattern(QStringLiteral("<hr>"));
    return re;
}

// Each pass's patterns with the options it sets. Compiled once and shared by every conversion,
// since compiling the large character classes costs more than converting a short snippet; the
// passes only search with them, which is safe from several threads at once.
struct Engines {
    const RegEx quote{MarkdownPatterns::quote, noEmptyMatch()};
    const RegEx image{MarkdownPatterns::image};
    const RegEx titledLink{MarkdownPatterns::titledLink};
    // The link pass's second scan refuses empty matches, the first does not.
    const RegEx link{MarkdownPatterns::link, noEmptyMatch()};
    const RegEx rule = ruleEngine();
    const RegEx boldStar{MarkdownPatterns::boldStar, noEmptyMatch()};
    const RegEx boldUnderscore{MarkdownPatterns::boldUnderscore, noEmptyMatch()};
    const RegEx italicStar{MarkdownPatterns::italicStar, noEmptyMatch()};
    const RegEx italicUnderscore{MarkdownPatterns::italicUnderscore, noEmptyMatch()};
    const RegEx strike{MarkdownPatterns::strike, noEmptyMatch()};
    const RegEx codeBlock{MarkdownPatterns::codeBlock, noEmptyMatch()};
    const RegEx codeSpan{MarkdownPatterns::codeSpan, noEmptyMatch()};
    const RegEx table{MarkdownPatterns::table, noEmptyMatch()};
    const RegEx header{MarkdownPatterns::header, noEmptyMatch()};
    const RegEx orderedItem{MarkdownPatterns::orderedItem, noEmptyMatch()};
    const RegEx unorderedItem{MarkdownPatterns::unorderedItem, noEmptyMatch()};
    const RegEx blockLine{MarkdownPatterns::blockLine, noEmptyMatch()};
};

const Engines& engines() {
    static const Engines shared;
    return shared;
}

// Opening tag, the hit with its marker characters made blanks and trimmed, closing tag.
PatternScan::Replacement wrapWithout(QChar marker, const QString& open, const QString& close) {
    return [=](const QString& hit) {
        QString inner = hit;
        inner.replace(marker, QLatin1Char(' '));
        return open + inner.trimmed() + close;
    };
}

// The text between the first and the second double quote.
QString betweenQuotes(const QString& text) {
    return text.section(QLatin1Char('"'), 1, 1);
}

QString beforeFirst(const QString& text, QChar c) {
    const qsizetype at = text.indexOf(c);
    return at < 0 ? text : text.left(at);
}

QString withoutChars(QString text, const QString& chars) {
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

QString imageTag(const QString& hit) {
    QString body = hit;
    body.remove(QStringLiteral("!["));
    body = body.trimmed();
    const qsizetype bracket = body.indexOf(QLatin1Char(']'));
    const QString alt = body.left(bracket);
    const QString rest = body.mid(bracket + 1);

    QString title = betweenQuotes(rest);
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    const QString size = equals < 0 ? QString() : withoutChars(rest.mid(equals + 1), QStringLiteral(")")).trimmed();
    title = withoutChars(beforeFirst(title, QLatin1Char('=')), QStringLiteral("\")")).trimmed();
    const QString address = beforeFirst(withoutChars(rest, QStringLiteral("](")), QLatin1Char('"')).trimmed();

    QString tag = QStringLiteral("<img src='") + address + QStringLiteral("' alt='") + alt +
                  QStringLiteral("' title='") + title + QLatin1Char('\'');
    if (!size.isEmpty()) {
        const QString width = size.section(QLatin1Char('x'), 0, 0, QString::SectionCaseInsensitiveSeps).trimmed();
        const QString height = size.section(QLatin1Char('x'), 1, 1, QString::SectionCaseInsensitiveSeps).trimmed();
        if (!width.isEmpty()) {
            tag += QStringLiteral(" width='") + width + QLatin1Char('\'');
            if (!height.isEmpty())
                tag += QStringLiteral(" height='") + height + QLatin1Char('\'');
        }
    }
    return tag + QLatin1Char('>');
}

// Link text before the first "]" and the rest after it, the opening bracket dropped.
std::pair<QString, QString> splitLink(const QString& hit) {
    QString body = hit;
    body.remove(QLatin1Char('['));
    body = body.trimmed();
    const qsizetype bracket = body.indexOf(QLatin1Char(']'));
    return {body.left(bracket), body.mid(bracket + 1)};
}

QString titledLinkTag(const QString& hit) {
    const auto [text, rest] = splitLink(hit);
    const QString title = withoutChars(betweenQuotes(rest), QStringLiteral("\")")).trimmed();
    const QString address = beforeFirst(withoutChars(rest, QStringLiteral("](")), QLatin1Char('"')).trimmed();
    return QStringLiteral("<a href='") + address + QStringLiteral("' title='") + title + QStringLiteral("'>") + text +
           QStringLiteral("</a>");
}

QString linkTag(const QString& hit) {
    const auto [text, rest] = splitLink(hit);
    // Not trimmed: blanks inside the parentheses stay in the address.
    const QString address = beforeFirst(withoutChars(rest, QStringLiteral("](")), QLatin1Char(')'));
    return QStringLiteral("<a href='") + address + QStringLiteral("'>") + text + QStringLiteral("</a>");
}

QString tableHtml(const QString& hit) {
    const QStringList rows = hit.trimmed().split(lineEnd);
    const auto inner = [](const QString& row) {
        return row.mid(1, row.size() - 2);
    };
    const auto isSeparator = [](QString innerText) {
        return innerText.remove(QLatin1Char('=')).isEmpty();
    };
    const bool hasHeader = rows.size() >= 3 && isSeparator(inner(rows.at(1)));

    QString out = QStringLiteral("<table>\n<tbody>");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString innerText = inner(rows.at(i));
        if (isSeparator(innerText))
            continue;
        const bool header = i == 0 && hasHeader;
        out += lineEnd + QStringLiteral("<tr>") + lineEnd;
        for (const QString& field : innerText.split(QLatin1Char('|'))) {
            out += header ? QStringLiteral("<th>") + field + QStringLiteral("</th>")
                          : QStringLiteral("<td>") + field + QStringLiteral("</td>");
            out += lineEnd;
        }
        out += QStringLiteral("</tr>");
    }
    out += lineEnd + QStringLiteral("</tbody>\n</table>");
    // The hit's first and last line ends stay around the table.
    return lineEnd + out + lineEnd;
}

QString headerHtml(const QString& hit) {
    qsizetype level = 0;
    while (level < hit.size() && hit.at(level) == QLatin1Char('#'))
        ++level;
    // Only the leading run of "#" and a closing run after a blank are notation; "C#" keeps its "#".
    const QStringView rest = QStringView(hit).mid(level);
    qsizetype end = rest.size();
    while (end > 0 && rest.at(end - 1).isSpace())
        --end;
    qsizetype run = end;
    while (run > 0 && rest.at(run - 1) == QLatin1Char('#'))
        --run;
    if (run < end && (run == 0 || rest.at(run - 1) == QLatin1Char(' ') || rest.at(run - 1) == QLatin1Char('\t')))
        end = run;
    const QString n = QString::number(level);
    return QStringLiteral("<h") + n + QLatin1Char('>') + rest.left(end).trimmed().toString() + QStringLiteral("</h") +
           n + QLatin1Char('>');
}

// One scan of the list pass over the lines. Inserted opening and closing lines are lines of their
// own, which writes the same text as putting them in front of the neighbouring line.
int markLists(QStringList& lines, const RegEx& re, const QString& open, const QString& close,
              const QString& itemSeparator) {
    int failures = 0;
    QStringList out;
    out.reserve(lines.size() + 2);
    bool listOpen = false;
    for (const QString& line : lines) {
        const RegExMatch m = re.match(line);
        if (m.failed())
            ++failures;
        if (m.hasMatch()) {
            if (!listOpen)
                out << open;
            listOpen = true;
            out << QStringLiteral("<li>") + line.mid(line.indexOf(itemSeparator) + itemSeparator.size()) +
                       QStringLiteral("</li>");
        } else {
            if (listOpen)
                out << close;
            listOpen = false;
            out << line;
        }
    }
    if (listOpen)
        out << close;
    lines = std::move(out);
    return failures;
}

} // namespace

const QString HTMLParser::pageHead =
    QStringLiteral("<!DOCTYPE HTML>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n</head>\n<body>\n");
const QString HTMLParser::pageTail = QStringLiteral("\n</body>\n</html>");

HTMLParser::HTMLParser(const QString& text) : m_sourceText(text) {}

QString HTMLParser::Parse(bool removeLineEnds) {
    if (m_sourceText.isEmpty())
        return pageHead + pageTail;
    const QString trimmed = m_sourceText.trimmed();
    if (trimmed.startsWith(QStringLiteral("<!DOCTYPE HTML>"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QStringLiteral("<html>"), Qt::CaseInsensitive))
        return m_sourceText;

    checkForBlockQuote();
    checkForImages();
    checkForLinks();
    CheckForHorizontalRuler();
    checkForBold();
    checkForItalics();
    checkForStriketrough();
    checkForCode();
    checkForTables();
    checkForHeaders();
    checkForLists();
    addParagraph();

    QString page = pageHead + m_sourceText + pageTail;
    if (removeLineEnds)
        page.remove(lineEnd);
    return page;
}

void HTMLParser::noteFailures(const char* pass, int failures) const {
    if (failures > 0)
        qWarning("Markdown %s: the pattern engine failed at %d start positions, which were stepped over", pass,
                 failures);
}

void HTMLParser::checkForBlockQuote() {
    // The quote is everything after the leading "> ", also where it holds another ">".
    noteFailures("block quotes", PatternScan::continuing(m_sourceText, engines().quote, [](const QString& hit) {
                     return QStringLiteral("<blockquote>\n") + hit.mid(2).trimmed() + QStringLiteral("\n</blockquote>");
                 }));
}

void HTMLParser::checkForImages() {
    noteFailures("images", PatternScan::restarting(m_sourceText, engines().image, imageTag));
}

void HTMLParser::checkForLinks() {
    int failures = PatternScan::restarting(m_sourceText, engines().titledLink, titledLinkTag);
    failures += PatternScan::restarting(m_sourceText, engines().link, linkTag);
    noteFailures("links", failures);
}

void HTMLParser::CheckForHorizontalRuler() {
    const RegEx& re = engines().rule;
    const RegExReplaceResult result = re.replace(m_sourceText);
    if (result.ok) {
        m_sourceText = result.text;
        return;
    }
    // The same replacement, stepping over the place where the engine gave up.
    noteFailures("rules",
                 PatternScan::continuing(m_sourceText, re, [](const QString&) { return QStringLiteral("<hr>"); }));
}

void HTMLParser::checkForBold() {
    const auto bold = [](QChar marker) {
        return wrapWithout(marker, QStringLiteral("<b>"), QStringLiteral("</b>"));
    };
    int failures = PatternScan::continuing(m_sourceText, engines().boldStar, bold(QLatin1Char('*')));
    failures += PatternScan::continuing(m_sourceText, engines().boldUnderscore, bold(QLatin1Char('_')));
    noteFailures("bold", failures);
}

void HTMLParser::checkForItalics() {
    const auto italic = [](QChar marker) {
        return wrapWithout(marker, QStringLiteral("<em>"), QStringLiteral("</em>"));
    };
    int failures = PatternScan::continuing(m_sourceText, engines().italicStar, italic(QLatin1Char('*')));
    failures += PatternScan::continuing(m_sourceText, engines().italicUnderscore, italic(QLatin1Char('_')));
    noteFailures("italics", failures);
}

void HTMLParser::checkForStriketrough() {
    noteFailures("strike-through", PatternScan::restarting(m_sourceText, engines().strike,
                                                           wrapWithout(QLatin1Char('~'), QStringLiteral("<strike>"),
                                                                       QStringLiteral("</strike>"))));
}

void HTMLParser::checkForCode() {
    const auto code = wrapWithout(QLatin1Char('`'), QStringLiteral("<code>"), QStringLiteral("</code>"));
    int failures = PatternScan::restarting(m_sourceText, engines().codeBlock, code);
    failures += PatternScan::restarting(m_sourceText, engines().codeSpan, code);
    noteFailures("code", failures);
}

void HTMLParser::checkForTables() {
    noteFailures("tables", PatternScan::continuing(m_sourceText, engines().table, tableHtml));
}

void HTMLParser::checkForHeaders() {
    noteFailures("headers", PatternScan::continuing(m_sourceText, engines().header, headerHtml));
}

void HTMLParser::checkForLists() {
    QStringList lines = m_sourceText.split(lineEnd);
    int failures =
        markLists(lines, engines().orderedItem, QStringLiteral("<ol>"), QStringLiteral("</ol>"), QStringLiteral(". "));
    failures +=
        markLists(lines, engines().unorderedItem, QStringLiteral("<ul>"), QStringLiteral("</ul>"), QStringLiteral(" "));
    m_sourceText = lines.join(lineEnd);
    noteFailures("lists", failures);
}

void HTMLParser::addParagraph() {
    QStringList lines = m_sourceText.split(lineEnd);
    int failures = 0;
    for (QString& line : lines) {
        const RegExMatch m = engines().blockLine.match(line);
        if (m.failed())
            ++failures;
        if (m.hasMatch())
            continue;
        line = line.isEmpty() ? QStringLiteral("</br>") : QStringLiteral("<p>") + line + QStringLiteral("</p>");
    }
    m_sourceText = lines.join(lineEnd);
    noteFailures("paragraphs", failures);
}
