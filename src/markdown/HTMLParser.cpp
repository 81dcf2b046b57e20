/*
 * Rewrites Markdown notation into HTML tags by pattern searches over one string, m_sourceText,
 * which each pass reads and overwrites for the next. Parse fixes the order, and it matters: later
 * passes meet the tags written by earlier ones, and the paragraph pass decides by those tags which
 * lines to leave unwrapped. The inline, quote, table and header passes give PatternScan a compiled
 * pattern and a function that turns a hit into HTML; lists and paragraphs are built line by line.
 * Engine failures are counted and logged while the conversion goes on.
 */
#include "markdown/HTMLParser.h"

#include "markdown/MarkdownPatterns.h"
#include "markdown/PatternScan.h"
#include "platform/RegEx.h"

#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QChar lineEnd = QLatin1Char('\n');

RegExOptions noEmptyMatch() {
    RegExOptions options;
    options.matchEmpty = false;
    return options;
}

// The replacement text is stored in the engine, so CheckForHorizontalRuler can replace the rules
// of a whole text with one call. The fallback there spells out the same "<hr>"; the two must stay
// alike.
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
};

// The local static is built on the first call, once even if several threads arrive together. The
// pattern strings are globals of another source file, so a global Engines could be built before
// them; for the same reason, don't call this while globals are still being initialised.
const Engines& engines() {
    static const Engines shared;
    return shared;
}

// Opening tag, the hit with its marker characters made blanks and trimmed, closing tag.
PatternScan::Replacement wrapWithout(QChar marker, const QString& open, const QString& close) {
    // Capturing by copy lets the returned function outlive the arguments. Markers inside the hit
    // become blanks too: with "~" as marker, "~~a~b~~" turns into "  a b  " and ends as "a b"
    // between the tags.
    return [=](const QString& hit) {
        QString inner = hit;
        inner.replace(marker, QLatin1Char(' '));
        return open + inner.trimmed() + close;
    };
}

// The text between the first and the second double quote.
QString betweenQuotes(const QString& text) {
    // Gives an empty string when there is no quote, and the whole remainder when there is just
    // one.
    return text.section(QLatin1Char('"'), 1, 1);
}

QString beforeFirst(const QString& text, QChar c) {
    const qsizetype at = text.indexOf(c);
    return at < 0 ? text : text.left(at);
}

// chars is a set, not a substring: "](" takes out each "]" and each "(" wherever they stand.
QString withoutChars(QString text, const QString& chars) {
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

// For "![Cat](c.png "Big cat" =100x50)" alt is "Cat" and rest is "(c.png "Big cat" =100x50)". From
// rest come the address "c.png", the title "Big cat" and the size "100x50", giving "<img
// src='c.png' alt='Cat' title='Big cat' width='100' height='50'>".
QString imageTag(const QString& hit) {
    QString body = hit;
    body.remove(QStringLiteral("!["));
    body = body.trimmed();
    const qsizetype bracket = body.indexOf(QLatin1Char(']'));
    const QString alt = body.left(bracket);
    const QString rest = body.mid(bracket + 1);

    QString title = betweenQuotes(rest);
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    // The image pattern allows no "=" in address or title, so the first one found opens the size.
    const QString size = equals < 0 ? QString() : withoutChars(rest.mid(equals + 1), QStringLiteral(")")).trimmed();
    title = withoutChars(beforeFirst(title, QLatin1Char('=')), QStringLiteral("\")")).trimmed();
    const QString address = beforeFirst(withoutChars(rest, QStringLiteral("](")), QLatin1Char('"')).trimmed();

    // The attributes are in single quotes; an apostrophe let into the image pattern's character
    // classes would end them early.
    QString tag = QStringLiteral("<img src='") + address + QStringLiteral("' alt='") + alt +
                  QStringLiteral("' title='") + title + QLatin1Char('\'');
    if (!size.isEmpty()) {
        // "100x50" or "100X50" gives both measures. "100" has no second field, so the height stays
        // empty and just the width is written.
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
    // "[Docs](a.html)" gives "Docs" and "(a.html)"; the callers take the parentheses off. Trimming
    // happens before the split, so blanks after "[" go but blanks before "]" stay in the link
    // text.
    QString body = hit;
    body.remove(QLatin1Char('['));
    body = body.trimmed();
    const qsizetype bracket = body.indexOf(QLatin1Char(']'));
    return {body.left(bracket), body.mid(bracket + 1)};
}

// "[Docs](a.html "Read me")" gives "<a href='a.html' title='Read me'>Docs</a>". The address is
// what stands before the first quote once the brackets are gone.
QString titledLinkTag(const QString& hit) {
    const auto [text, rest] = splitLink(hit);
    const QString title = withoutChars(betweenQuotes(rest), QStringLiteral("\")")).trimmed();
    const QString address = beforeFirst(withoutChars(rest, QStringLiteral("](")), QLatin1Char('"')).trimmed();
    return QStringLiteral("<a href='") + address + QStringLiteral("' title='") + title + QStringLiteral("'>") + text +
           QStringLiteral("</a>");
}

// The pattern allows no ")" in an address, so cutting at the first one drops just the closing
// parenthesis.
QString linkTag(const QString& hit) {
    const auto [text, rest] = splitLink(hit);
    // Not trimmed: blanks inside the parentheses stay in the address.
    const QString address = beforeFirst(withoutChars(rest, QStringLiteral("](")), QLatin1Char(')'));
    return QStringLiteral("<a href='") + address + QStringLiteral("'>") + text + QStringLiteral("</a>");
}

// For the rows "|a|b|", "|===|" and "|1|2|", inners becomes "a|b", "===" and "1|2". The second is
// a separator, so "a" and "b" become <th> cells, the separator is left out, and "1" and "2" become
// <td> cells. The views point into hit, which must stay unchanged until out is complete.
QString tableHtml(const QString& hit) {
    // The hit is a line end, rows that each begin and end with "|" and a line end after each.
    const QStringView body = QStringView(hit).mid(1, hit.size() - 2);
    QList<QStringView> inners;
    for (qsizetype start = 0; start <= body.size();) {
        qsizetype end = body.indexOf(lineEnd, start);
        if (end < 0)
            end = body.size();
        // Drops the "|" at both ends. The table pattern demands at least one character between
        // them, so the length is 1 or more.
        inners.append(body.mid(start + 1, end - start - 2));
        start = end + 1;
    }
    const auto isSeparator = [](QStringView inner) {
        return std::all_of(inner.begin(), inner.end(), [](QChar c) { return c == u'='; });
    };
    // A header needs a row after its separator as well; with two rows the first one gets ordinary
    // cells.
    const bool hasHeader = inners.size() >= 3 && isSeparator(inners.at(1));

    QString out;
    out.reserve(hit.size() * 3 + 64);
    out += QStringLiteral("\n<table>\n<tbody>");
    for (qsizetype i = 0; i < inners.size(); ++i) {
        const QStringView inner = inners.at(i);
        // Separators are dropped wherever they stand, not just below a header.
        if (isSeparator(inner))
            continue;
        const bool header = i == 0 && hasHeader;
        const QLatin1StringView open = header ? QLatin1StringView("<th>") : QLatin1StringView("<td>");
        const QLatin1StringView close = header ? QLatin1StringView("</th>\n") : QLatin1StringView("</td>\n");
        // Rows and cells start on fresh lines because addParagraph recognises <tr>, <th> and <td>
        // at the start of a line and would otherwise wrap them in <p>.
        out += QLatin1StringView("\n<tr>\n");
        // The "<=" keeps an empty last cell: "a|" gives "a" and then an empty cell starting at
        // inner.size().
        for (qsizetype start = 0; start <= inner.size();) {
            qsizetype end = inner.indexOf(QLatin1Char('|'), start);
            if (end < 0)
                end = inner.size();
            out += open;
            out += inner.mid(start, end - start);
            out += close;
            start = end + 1;
        }
        out += QLatin1StringView("</tr>");
    }
    // The hit's first and last line ends stay around the table.
    out += QStringLiteral("\n</tbody>\n</table>\n");
    return out;
}

// For "## Title ##" level is 2 and rest is " Title ##". The closing run starts at index 7 after a
// blank, so end moves from 9 to 7, and trimming leaves "<h2>Title</h2>".
QString headerHtml(const QString& hit) {
    qsizetype level = 0;
    while (level < hit.size() && hit.at(level) == QLatin1Char('#'))
        ++level;
    // Only the leading run of "#" and a closing run after a blank are notation; "C#" keeps its "#".
    const QStringView rest = QStringView(hit).mid(level);
    // Blanks at the end are passed over first, so that a closing run is still found when blanks
    // follow it.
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

// Which of the text's lines (split at "\n") hold a hit of re. The patterns of the line passes never reach
// across a line end, and "^" and "$" match at line ends, so one scan of the whole text answers as a
// search in each line would, without the cost of a search per line.
std::vector<bool> linesWithHits(const QString& text, qsizetype lineCount, const RegEx& re, int& failures) {
    std::vector<bool> hits(size_t(lineCount), false);
    const QString target = RegEx::withValidUtf16(text);
    qsizetype line = 0;
    qsizetype lineStart = 0;
    for (qsizetype position = 0; position <= target.size();) {
        const RegExMatch m = PatternScan::findSkippingFailures(re, target, position, failures, true);
        if (!m.hasMatch())
            break;
        // Moves line and lineStart forward to the line holding the hit. In "a\n1. x\nb" a hit at 2
        // lies past the line end at 1, so line becomes 1; the next line end, at 6, stops the loop.
        for (qsizetype end = target.indexOf(lineEnd, lineStart); end >= 0 && end < m.start();
             end = target.indexOf(lineEnd, lineStart)) {
            lineStart = end + 1;
            ++line;
        }
        hits[size_t(line)] = true;
        // One hit settles its line.
        const qsizetype end = target.indexOf(lineEnd, m.start());
        if (end < 0)
            break;
        // position, lineStart and line must advance together, or later hits would be booked on the
        // wrong line.
        position = lineStart = end + 1;
        ++line;
    }
    return hits;
}

// One scan of the list pass over the text's lines. Inserted opening and closing lines are lines of
// their own, which writes the same text as putting them in front of the neighbouring line.
int markLists(QString& text, const RegEx& re, const QString& open, const QString& close, const QString& itemSeparator) {
    // "1. a\n2. b\nc" becomes "<ol>\n<li>a</li>\n<li>b</li>\n</ol>\nc". listOpen joins
    // neighbouring items into one list; a line that is no item, even an empty one, closes it.
    int failures = 0;
    const std::vector<bool> items = linesWithHits(text, text.count(lineEnd) + 1, re, failures);
    // Without an item the text is left alone and the split and join are saved.
    if (std::find(items.begin(), items.end(), true) == items.end())
        return failures;
    const QStringList lines = text.split(lineEnd);
    QStringList out;
    out.reserve(lines.size() + 2);
    bool listOpen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (items[size_t(i)]) {
            if (!listOpen)
                out << open;
            listOpen = true;
            // Cuts after the first separator, which the item patterns place right behind the
            // marker: "10. a. b" keeps "a. b". The written number is lost, so the browser counts
            // from 1.
            out << QStringLiteral("<li>") + line.mid(line.indexOf(itemSeparator) + itemSeparator.size()) +
                       QStringLiteral("</li>");
        } else {
            if (listOpen)
                out << close;
            listOpen = false;
            out << line;
        }
    }
    // A list that reaches the last line has no following line to close it.
    if (listOpen)
        out << close;
    text = out.join(lineEnd);
    return failures;
}

} // namespace

const QString HTMLParser::pageHead =
    QStringLiteral("<!DOCTYPE HTML>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n</head>\n<body>\n");
const QString HTMLParser::pageTail = QStringLiteral("\n</body>\n</html>");

HTMLParser::HTMLParser(const QString& text) : m_sourceText(text) {}

// An empty text gives a page with an empty body. A text that already begins as an HTML page comes
// back unchanged, blanks around it included, and removeLineEnds has no effect on it.
QString HTMLParser::Parse(bool removeLineEnds) {
    if (m_sourceText.isEmpty())
        return pageHead + pageTail;
    const QString trimmed = m_sourceText.trimmed();
    if (trimmed.startsWith(QStringLiteral("<!DOCTYPE HTML>"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QStringLiteral("<html>"), Qt::CaseInsensitive))
        return m_sourceText;

    checkForBlockQuote();
    // Must come before the links: the "[Cat](c.png "Big cat")" inside an image would match as a
    // titled link and leave a stray "!" in front.
    checkForImages();
    checkForLinks();
    // Must come before bold and italics, whose spans may cross line ends: "***\ntext\n***" would
    // otherwise be read as emphasis around "text" instead of two rules.
    CheckForHorizontalRuler();
    // Must come before italics, which would take the inner "*a*" out of "**a**" and leave a star
    // on each side.
    checkForBold();
    checkForItalics();
    checkForStriketrough();
    checkForCode();
    checkForTables();
    checkForHeaders();
    checkForLists();
    // Must be last, since it tells block lines from plain ones by the tags the other passes wrote.
    addParagraph();

    QString page = pageHead + m_sourceText + pageTail;
    // Affects the returned page alone; sourceText() keeps its line ends.
    if (removeLineEnds)
        page.remove(lineEnd);
    return page;
}

// The text at a failing position stays as it was written. A pattern that did not compile also
// counts as a failure, and a pass that searches again after a replacement can count the same place
// twice.
void HTMLParser::noteFailures(const char* pass, int failures) const {
    if (failures > 0)
        qWarning("Markdown %s: the pattern engine failed at %d start positions, which were stepped over", pass,
                 failures);
}

void HTMLParser::checkForBlockQuote() {
    // The quote is everything after the leading "> ", also where it holds another ">".
    noteFailures("block quotes", PatternScan::continuing(m_sourceText, engines().quote, [](const QString& hit) {
                     // The quoted text gets a line of its own, so the later line passes still work
                     // inside it: "> # A" leaves "# A" at a line start, where the header pass
                     // finds it.
                     return QStringLiteral("<blockquote>\n") + hit.mid(2).trimmed() + QStringLiteral("\n</blockquote>");
                 }));
}

void HTMLParser::checkForImages() {
    noteFailures("images", PatternScan::restarting(m_sourceText, engines().image, imageTag));
}

void HTMLParser::checkForLinks() {
    // The two patterns cannot compete for a link: the plain one allows no double quote before its
    // ")".
    int failures = PatternScan::restarting(m_sourceText, engines().titledLink, titledLinkTag);
    failures += PatternScan::restarting(m_sourceText, engines().link, linkTag);
    noteFailures("links", failures);
}

void HTMLParser::CheckForHorizontalRuler() {
    const RegEx& re = engines().rule;
    const RegExReplaceResult result = re.replace(m_sourceText);
    // On failure m_sourceText is still untouched, so the fallback starts from the full text.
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
    // The underscore scan runs on text that already holds the star scan's tags and may span them:
    // "__a **b** c__" ends as "<b>a <b>b</b> c</b>".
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
    // One tilde or two on each side give the same result, because wrapWithout blanks them all and
    // trims.
    noteFailures("strike-through", PatternScan::restarting(m_sourceText, engines().strike,
                                                           wrapWithout(QLatin1Char('~'), QStringLiteral("<strike>"),
                                                                       QStringLiteral("</strike>"))));
}

void HTMLParser::checkForCode() {
    const auto code = wrapWithout(QLatin1Char('`'), QStringLiteral("<code>"), QStringLiteral("</code>"));
    // Blocks go first: the span pattern would take "`a`" out of the middle of "```a```" and leave
    // two backticks on each side. A block may cover several lines; isBlockLine knows its first by
    // "<code>" at the start and its last by "</code>" at the end.
    int failures = PatternScan::restarting(m_sourceText, engines().codeBlock, code);
    failures += PatternScan::restarting(m_sourceText, engines().codeSpan, code);
    noteFailures("code", failures);
}

void HTMLParser::checkForTables() {
    // The pattern begins and ends with a line end, so a table needs one before its first row and
    // one after its last.
    noteFailures("tables", PatternScan::continuing(m_sourceText, engines().table, tableHtml));
}

void HTMLParser::checkForHeaders() {
    // No blank is needed after the "#": "#a" gives "<h1>a</h1>".
    noteFailures("headers", PatternScan::continuing(m_sourceText, engines().header, headerHtml));
}

void HTMLParser::checkForLists() {
    // The second scan sees the finished <ol> lines; they start with "<", so it cannot take them
    // for items.
    int failures = markLists(m_sourceText, engines().orderedItem, QStringLiteral("<ol>"), QStringLiteral("</ol>"),
                             QStringLiteral(". "));
    failures += markLists(m_sourceText, engines().unorderedItem, QStringLiteral("<ul>"), QStringLiteral("</ul>"),
                          QStringLiteral(" "));
    noteFailures("lists", failures);
}

// "a\n\n<h1>b</h1>" becomes "<p>a</p>\n</br>\n<h1>b</h1>". The number of lines stays the same, and
// a line end at the close of the text yields a last "</br>".
void HTMLParser::addParagraph() {
    const qsizetype lineCount = m_sourceText.count(lineEnd) + 1;
    // A view into m_sourceText, which therefore must not change before the final assignment.
    const QStringView text(m_sourceText);
    QString out;
    // The longest addition to a line is "<p></p>" with 7 characters, so 8 a line is enough for out
    // never to grow.
    out.reserve(text.size() + lineCount * 8);
    qsizetype start = 0;
    for (qsizetype i = 0; i < lineCount; ++i) {
        qsizetype end = text.indexOf(lineEnd, start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(start, end - start);
        if (i > 0)
            out += lineEnd;
        if (MarkdownPatterns::isBlockLine(line)) {
            out += line;
        } else if (line.isEmpty()) {
            out += QLatin1StringView("</br>");
        } else {
            out += QLatin1StringView("<p>");
            out += line;
            out += QLatin1StringView("</p>");
        }
        start = end + 1;
    }
    m_sourceText = std::move(out);
}
