#include "markdown/MarkdownPatterns.h"

#include <algorithm>
#include <iterator>

namespace {
// Code points above 127 the way "[^\x00-\x7F]" takes them when letter case is ignored: the engine
// folds U+017F and U+212A onto "s" and "k", so that class leaves them out.
const QString nonAscii = QStringLiteral(R"(\x{80}-\x{17E}\x{180}-\x{2129}\x{212B}-\x{10FFFF})");

// A class whose members do not depend on letter case, compared case-sensitively: folding the case
// of every character in its large ranges made compiling it slow.
QString bracket(const QString& members) {
    return QStringLiteral("(?-i:[") + members + QStringLiteral("])");
}

// One or more characters of such a class, given back to no later part of the pattern. The repetition
// sits inside the group: a repeated group costs the engine a frame per character and stops it on long
// spans. Used only where the character that follows the run is never in the class, so giving none
// back changes no match.
QString run(const QString& members) {
    return QStringLiteral("(?-i:[") + members + QStringLiteral("]++)");
}

const QString inlineMembers = nonAscii + QStringLiteral(R"(\w\s!"#@|$%&/()=?.\-\[\]{};,<>'+)");
const QString italicMembers = nonAscii + QStringLiteral(R"(\w\s!"#@|$%&/()=?.\-\[\]{};,<>+)");
const QString codeBlockMembers = nonAscii + QStringLiteral(R"(\w\s|\-.)");
const QString linkTextMembers = nonAscii + QStringLiteral(R"(\w\s\-.*~)");
// The line starts blockLine accepts.
const QLatin1StringView blockStarts[] = {
    QLatin1StringView("<h1>"),         QLatin1StringView("<h2>"),          QLatin1StringView("<h3>"),
    QLatin1StringView("<h4>"),         QLatin1StringView("<h5>"),          QLatin1StringView("<h6>"),
    QLatin1StringView("<table>"),      QLatin1StringView("</table>"),      QLatin1StringView("<th>"),
    QLatin1StringView("</th>"),        QLatin1StringView("<tr>"),          QLatin1StringView("</tr>"),
    QLatin1StringView("<td>"),         QLatin1StringView("</td>"),         QLatin1StringView("<hr>"),
    QLatin1StringView("<blockquote>"), QLatin1StringView("</blockquote>"), QLatin1StringView("<li>"),
    QLatin1StringView("<ol>"),         QLatin1StringView("</ol>"),         QLatin1StringView("<ul>"),
    QLatin1StringView("</ul>"),        QLatin1StringView("</br>"),         QLatin1StringView("<code>"),
    QLatin1StringView("</code>"),
};

// Equal ignoring letter case as the engine ignores it; of the characters it folds onto ASCII letters,
// only the Kelvin sign (onto "k") can occur in these words.
bool sameIgnoringCase(QStringView text, QLatin1StringView word) {
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char w = word.at(i).toLatin1();
        if (c == char16_t(w))
            continue;
        if (w >= 'a' && w <= 'z' && (c == char16_t(w - 'a' + 'A') || (w == 'k' && c == 0x212A)))
            continue;
        return false;
    }
    return true;
}

} // namespace

namespace MarkdownPatterns {

bool isBlockLine(QStringView line) {
    const QLatin1StringView closingCode("</code>");
    if (line.size() > closingCode.size() && sameIgnoringCase(line.last(closingCode.size()), closingCode))
        return true;
    if (!line.startsWith(u'<'))
        return false;
    return std::any_of(std::begin(blockStarts), std::end(blockStarts), [&](QLatin1StringView start) {
        return sameIgnoringCase(line.first(std::min(line.size(), start.size())), start);
    });
}

const QString inlineClass = bracket(inlineMembers);
const QString italicClass = bracket(italicMembers);
const QString codeBlockClass = bracket(codeBlockMembers);
const QString linkTextClass = bracket(linkTextMembers);
const QString addressClass = QStringLiteral(R"([\w\s\-./:])");
const QString altClass = QStringLiteral(R"([\w\s\-.])");
const QString ruleClass = QStringLiteral(R"([*\-_])");

const QString quote = QStringLiteral(R"(^\> .+$)");
const QString image = QStringLiteral(R"(!\[)") + altClass + QStringLiteral(R"(+\]\()") + addressClass +
                      QStringLiteral(R"(+ ")") + addressClass + QStringLiteral(R"(+"(?: =\d+)?(?:x\d+)?\))");
const QString titledLink = QStringLiteral(R"(\[)") + run(linkTextMembers) + QStringLiteral(R"(\]\()") + addressClass +
                           QStringLiteral(R"(+ ")") + run(linkTextMembers) + QStringLiteral(R"("\))");
const QString link = QStringLiteral(R"(\[)") + run(linkTextMembers) + QStringLiteral(R"(\]\()") + addressClass +
                     QStringLiteral(R"(++\))");
const QString rule = QLatin1Char('^') + ruleClass + QStringLiteral("{3,}$");
const QString boldStar = QStringLiteral(R"(\*{2})") + run(inlineMembers) + QStringLiteral(R"(\*{2})");
const QString boldUnderscore = QStringLiteral(R"(_{2}([a-zA-Z0-9\W ]+)(_{2}))");
const QString italicStar = QStringLiteral(R"(\*)") + run(italicMembers) + QStringLiteral(R"(\*)");
const QString italicUnderscore = QStringLiteral(R"(_{1}([a-zA-Z0-9\W ]+)(_{1}))");
const QString strike = QStringLiteral(R"(~{1,2}[\s\S]+~{1,2})");
const QString codeBlock = QStringLiteral("```") + run(codeBlockMembers) + QStringLiteral("```");
const QString codeSpan = QLatin1Char('`') + run(inlineMembers) + QLatin1Char('`');
// Atomic rows: a row always runs to its line end, so giving none of them back changes no match.
const QString table = QStringLiteral(R"(\n(?>\|.+\|\n)++)");
const QString header = QStringLiteral(R"(^#{1,6}.+)");
const QString orderedItem = QStringLiteral(R"(^[0-9]+\. .+$)");
const QString unorderedItem = QStringLiteral(R"(^(\+|\-|\*) .+$)");
const QString blockLine = QStringLiteral(
    R"((^(\<h[1-6]>|(<|<\/)table>|(<|<\/)th>|(<|<\/)tr>|(<|<\/)td>|\<hr\>|(\<|\<\/)blockquote\>|\<li>|(\<|\<\/)(o|u)l>|\<\/br>|(\<|\<\/)code\>))|(.\<\/code>$))");

} // namespace MarkdownPatterns
