/*
 * Pins the HTML that HTMLParser makes from Markdown text, down to each line end. Most tests hand a
 * table of cases to expectBodies, which converts each text with a fresh parser and compares the
 * result with the expected body inside the page frame. Others compare the converter with the
 * examples in the shipped cheat sheet, feed it very long input, or run it on several threads at
 * once. The expected bodies record the converter's own dialect, which differs from other Markdown
 * flavours in many places, so a change to one pattern can show up in cases about quite different
 * notation.
 */
#include "markdown/HTMLParser.h"

#include "QStringPrinter.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The name appears in the failure trace, so it should tell cases of one table apart.
struct Case {
    const char* name;
    QString text;
    QString body; // the page without head and tail
};

// Makes a new parser for each text, because Parse overwrites the text the parser holds. The
// argument false keeps the line ends in the page.
QString parse(const QString& text) {
    return HTMLParser(text).Parse(false);
}

QString page(const QString& body) {
    return HTMLParser::pageHead + body + HTMLParser::pageTail;
}

// Joins with line ends between the entries and none after the last. An empty last entry therefore
// adds a closing line end: {"a", ""} gives "a\n", which the table cases use to put the next part
// on a line of its own.
QString lines(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* line : list)
        out << QString::fromUtf8(line);
    return out.join(QLatin1Char('\n'));
}

// Uses EXPECT and not ASSERT, so one wrong case does not hide the results of those after it.
void expectBodies(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), page(c.body)) << "text: " << c.text.toStdString();
    }
}

// A single character that takes two QChars in a QString, so a position counted in QChars can fall
// between its halves.
QString emoji() {
    return QString::fromUtf8("\xF0\x9F\x98\x80");
}

// The cheat sheet's header rows pair what is typed with what is shown; the converter must agree.
TEST(HTMLParser, TheCheatSheetsHeaderExamplesAreWhatTheConverterMakes) {
    QFile sheet(QStringLiteral(VERBATIX_SOURCE_RESOURCES "/VerbatixMarkdownCheatsheet.html"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(sheet.readAll());
    // Captures the typed text, the header tag such as "h2", and the text shown. The sheet's
    // class="demo" is matched but not captured, because the converter does not write it.
    const QRegularExpression row(
        QStringLiteral(R"(<td class="type"><pre>(#[^<]*)</pre></td><td class="shows"><(h\d) class="demo">([^<]*)<)"));
    int rows = 0;
    for (QRegularExpressionMatchIterator it = row.globalMatch(page); it.hasNext(); ++rows) {
        const QRegularExpressionMatch example = it.next();
        // Both values go in with one arg call, so a "%1" or "%2" inside the sheet's text would not
        // be taken for a placeholder. With "h2" and "Title" the result is <h2>Title</h2>.
        const QString shown = QStringLiteral("<%1>%2</%1>").arg(example.captured(2), example.captured(3));
        EXPECT_TRUE(parse(example.captured(1)).contains(shown)) << example.captured(1).toStdString();
    }
    // Without a minimum the test would pass with nothing compared once a new layout of the sheet
    // kept the pattern from matching.
    EXPECT_GE(rows, 5) << "the examples were found";
}

// Returns the sheet from the given heading up to the next <h2>. The search for that next heading
// starts four characters on, past the section's own "<h2>", or it would find the same heading
// again. An unreadable file or an unknown heading gives an empty string, which then fails the
// callers' checks that examples were found.
QString cheatSheetSection(const QString& heading) {
    QFile sheet(QStringLiteral(VERBATIX_SOURCE_RESOURCES "/VerbatixMarkdownCheatsheet.html"));
    if (!sheet.open(QIODevice::ReadOnly))
        return {};
    const QString page = QString::fromUtf8(sheet.readAll());
    const qsizetype start = page.indexOf(QStringLiteral("<h2>%1</h2>").arg(heading));
    return start < 0 ? QString() : page.mid(start, page.indexOf(QStringLiteral("<h2>"), start + 4) - start);
}

// Each one-line emphasis example shows what the converter makes of it, the markers it leaves alone included.
TEST(HTMLParser, TheCheatSheetsEmphasisExamplesAreWhatTheConverterMakes) {
    const QString section = cheatSheetSection(QStringLiteral("Emphasis"));
    // Takes only examples typed on one line: the first group refuses line ends, and "." in the
    // second does not match them either.
    const QRegularExpression row(
        QStringLiteral(R"(<td class="type"><pre>([^<\n]*)</pre></td><td class="shows">(.*?)</td>)"));
    QStringList examples;
    for (QRegularExpressionMatchIterator it = row.globalMatch(section); it.hasNext();) {
        const QRegularExpressionMatch example = it.next();
        examples << example.captured(1);
        // A line that is code alone is no paragraph.
        const QString converted = parse(example.captured(1));
        EXPECT_TRUE(converted == page(QStringLiteral("<p>%1</p>").arg(example.captured(2))) ||
                    converted == page(example.captured(2)))
            << example.captured(1).toStdString() << "\n"
            << converted.toStdString();
    }
    // Shows that the loop above really met the examples, among them one whose markers stay as
    // typed because of the colon.
    EXPECT_TRUE(examples.contains(QStringLiteral("**Date:** today"))) << examples.join(u'|').toStdString();
    // What the note says of the characters the markers cannot hold.
    for (const QString& inside : {QStringLiteral(":"), QStringLiteral("*"), QStringLiteral("\\"), QStringLiteral("^"),
                                  QStringLiteral("`"), QStringLiteral("~")}) {
        SCOPED_TRACE(inside.toStdString());
        EXPECT_TRUE(section.contains(QStringLiteral("<code>%1</code>").arg(inside)));
        // For ":" this is "**a:b** c", which must not become bold. With "*" inside, the text may
        // still turn into italics, so the check looks only for the absence of <b>.
        const QString typed = QStringLiteral("**a%1b** c").arg(inside);
        EXPECT_FALSE(parse(typed).contains(QStringLiteral("<b>"))) << parse(typed).toStdString();
    }
    // The underscore form does accept the colon that the star form refuses.
    EXPECT_TRUE(parse(QStringLiteral("__Date:__ today")).contains(QStringLiteral("<b>Date:</b>")));
}

// The table example, typed as the sheet says (an empty line above, a line end after each row), is a whole
// table; without the last line end its last row is not part of it.
TEST(HTMLParser, TheCheatSheetsTableExampleNeedsItsLastLineEnd) {
    const QString section = cheatSheetSection(QStringLiteral("Tables"));
    // Matches a <pre> block made up of nothing but rows, each starting and ending with "|" and
    // followed by a line end. The captured text can thus be fed to the converter just as a reader
    // would type it.
    const QRegularExpressionMatch example =
        QRegularExpression(QStringLiteral(R"(<pre>\n((?:\|[^\n]*\|\n)+)</pre>)")).match(section);
    ASSERT_TRUE(example.hasMatch()) << section.toStdString();
    const QString table = example.captured(1);
    ASSERT_TRUE(table.endsWith(QStringLiteral("|Plums|7|\n")));
    EXPECT_TRUE(section.contains(QStringLiteral("the last row")));

    // The text and empty line come first because a row on the very first line of the input is not
    // taken as part of a table.
    const QString whole = parse(QStringLiteral("Fruit\n\n") + table);
    for (const char* cell : {"<td>Pears</td>", "<td>12</td>", "<td>Plums</td>", "<td>7</td>"})
        EXPECT_TRUE(whole.contains(QLatin1String(cell))) << cell << "\n" << whole.toStdString();

    // chopped(1) removes just the last line end. The Pears row still has its own and stays in the
    // table, while the Plums row falls out and is shown as plain text.
    const QString cut = parse(QStringLiteral("Fruit\n\n") + table.chopped(1));
    EXPECT_TRUE(cut.contains(QStringLiteral("<td>Pears</td>"))) << cut.toStdString();
    EXPECT_FALSE(cut.contains(QStringLiteral("<td>Plums</td>"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QStringLiteral("|Plums|7|"))) << "shown as typed";
}

} // namespace

// An empty text gives the bare frame with its line ends, even when Parse is asked for a single
// line. For other text, Parse(true) removes each line end: the empty line in "# T\n\ntext\n" and
// the one after the final line end both leave a </br>, and all parts then run together.
TEST(HTMLParser, PageFrame) {
    const QString emptyPage = lines({"<!DOCTYPE HTML>", "<html>", "<head>", "<meta charset=\"utf-8\"/>", "</head>",
                                     "<body>", "", "</body>", "</html>"});
    EXPECT_EQ(parse(QString()), emptyPage);
    EXPECT_EQ(HTMLParser(QString()).Parse(true), emptyPage);

    const QString converted = HTMLParser(QStringLiteral("# T\n\ntext\n")).Parse(true);
    EXPECT_FALSE(converted.contains(QLatin1Char('\n')));
    EXPECT_EQ(converted, QStringLiteral("<!DOCTYPE HTML><html><head><meta charset=\"utf-8\"/></head><body>"
                                        "<h1>T</h1></br><p>text</p></br></body></html>"));
}

// A text counts as a whole page when it starts with the plain doctype or the plain <html> tag, in
// any letter case and after any blanks or line ends. It is then returned as it is, without a
// second frame and, even with Parse(true), with its line ends.
TEST(HTMLParser, WholePagesPassThroughUnchanged) {
    const QString passing[] = {
        QStringLiteral("  \n<!DOCTYPE HTML>\n<p>**x**</p>\n"),
        QStringLiteral("<!doctype html><title>t</title>"),
        QStringLiteral("\t<html>\n<body>x</body></html>"),
        QStringLiteral("<HTML>"),
    };
    for (const QString& text : passing) {
        EXPECT_EQ(parse(text), text);
        EXPECT_EQ(HTMLParser(text).Parse(true), text);
    }
    // Near misses are converted like other text: more words in the doctype, attributes on <html>,
    // or the tag further along the line. Three blanks are not the same as an empty text and do get
    // a paragraph.
    const Case converted[] = {
        {"doctype with more words", QStringLiteral("<!DOCTYPE html PUBLIC>"),
         QStringLiteral("<p><!DOCTYPE html PUBLIC></p>")},
        {"html with attributes", QStringLiteral("<html lang=\"en\">"), QStringLiteral("<p><html lang=\"en\"></p>")},
        {"html later in the text", QStringLiteral("see <html>"), QStringLiteral("<p>see <html></p>")},
        {"only spaces", QStringLiteral("   "), QStringLiteral("<p>   </p>")},
    };
    expectBodies({std::begin(converted), std::end(converted)});
}

// Parse stores the converted body, without head and tail, as the parser's new source text. A
// second call therefore wraps the finished paragraph in another one, which is why each conversion
// needs its own parser.
TEST(HTMLParser, SingleUse) {
    HTMLParser parser(QStringLiteral("**a**"));
    EXPECT_EQ(parser.sourceText(), QStringLiteral("**a**"));
    EXPECT_EQ(parser.Parse(false), page(QStringLiteral("<p><b>a</b></p>")));
    EXPECT_EQ(parser.sourceText(), QStringLiteral("<p><b>a</b></p>"));
    // A second Parse converts the converted body again.
    EXPECT_EQ(parser.Parse(false), page(QStringLiteral("<p><p><b>a</b></p></p>")));
}

// Markup in the text reaches the page as typed, so "<" and "&" stay as they are. Each notation is
// replaced at its own place: in "# a\nx # a" the first line becomes a header, while the same three
// characters at the end of the second line stay text.
TEST(HTMLParser, NothingIsEscapedAndEachHitKeepsItsOwnText) {
    expectBodies({
        {"markup characters", QStringLiteral("a < b & c"), QStringLiteral("<p>a < b & c</p>")},
        {"raw html", QStringLiteral("<div>x</div>"), QStringLiteral("<p><div>x</div></p>")},
        {"identical notations", QStringLiteral("**a** and **a**"), QStringLiteral("<p><b>a</b> and <b>a</b></p>")},
        // Replacing every copy of the first hit changed the second one's letter case.
        {"notations differing in case", QStringLiteral("**Hi** and **hi**"),
         QStringLiteral("<p><b>Hi</b> and <b>hi</b></p>")},
        {"copy inside longer text", QStringLiteral("# a\nx # a"), QStringLiteral("<h1>a</h1>\n<p>x # a</p>")},
    });
}

// Bold refuses a star inside it, so in "**a*b**" the first star is left over, "*a*" becomes
// italics and "b**" stays. Blanks next to the markers are trimmed, and markers also count inside
// words and link addresses. In "2 * 3 = 6 and 4 * 5" the two stars pair up, although neither was
// typed as a marker.
TEST(HTMLParser, Emphasis) {
    // Paragraph tags are added line by line, whether or not a span is still open. The bold text
    // that runs over an empty line therefore has its <b> in one paragraph and its </b> in another.
    expectBodies({
        {"bold", QStringLiteral("**bold** and __bold__"), QStringLiteral("<p><b>bold</b> and <b>bold</b></p>")},
        {"italics", QStringLiteral("*it* and _it_"), QStringLiteral("<p><em>it</em> and <em>it</em></p>")},
        {"bold then italics", QStringLiteral("***both***"), QStringLiteral("<p><em><b>both</b></em></p>")},
        {"italics inside bold", QStringLiteral("**a _b_ c**"), QStringLiteral("<p><b>a <em>b</em> c</b></p>")},
        {"bold inside italics", QStringLiteral("*a **b** c*"), QStringLiteral("<p><em>a <b>b</b> c</em></p>")},
        {"unclosed marker pairs with the next", QStringLiteral("2 * 3 = 6 and 4 * 5"),
         QStringLiteral("<p>2 <em>3 = 6 and 4</em> 5</p>")},
        {"span across lines", QStringLiteral("**a\n\nb**"), lines({"<p><b>a</p>", "</br>", "<p>b</b></p>"})},
        {"lone star inside", QStringLiteral("**a*b**"), QStringLiteral("<p>*<em>a</em>b**</p>")},
        {"underscores in words", QStringLiteral("snake_case_name"), QStringLiteral("<p>snake<em>case</em>name</p>")},
        {"underscores in an address", QStringLiteral("[a](my_file_name.html)"),
         QStringLiteral("<p><a href='my<em>file</em>name.html'>a</a></p>")},
        {"apostrophe refused in italics", QStringLiteral("*don't*"), QStringLiteral("<p>*don't*</p>")},
        {"apostrophe taken in bold", QStringLiteral("**don't**"), QStringLiteral("<p><b>don't</b></p>")},
        {"typographic apostrophe in italics", QStringLiteral("*don\u2019t*"),
         QStringLiteral("<p><em>don\u2019t</em></p>")},
        {"marker blanks trimmed", QStringLiteral("** a **"), QStringLiteral("<p><b>a</b></p>")},
    });
}

// One element reaches from the first tilde to the last, and each tilde between them becomes a
// blank. In "~~a~~ and ~~b~~" the two tildes after "a" and the typed blank make three blanks, and
// the blanks at both ends are trimmed. "~~~" leaves only one blank inside, so its element is
// empty. A lone tilde has no partner and stays.
TEST(HTMLParser, StrikeThrough) {
    expectBodies({
        {"first tilde to last", QStringLiteral("~~a~~ and ~~b~~"),
         QStringLiteral("<p><strike>a   and   b</strike></p>")},
        {"three tildes", QStringLiteral("~~~"), QStringLiteral("<p><strike></strike></p>")},
        {"single tilde", QStringLiteral("a ~ b"), QStringLiteral("<p>a ~ b</p>")},
        {"across lines", QStringLiteral("~a\nb~"), lines({"<p><strike>a</p>", "<p>b</strike></p>"})},
    });
}

// A line that starts with <code> or ends with </code> gets no paragraph tags: "see `x`" stays
// bare, while "see `x` y" is wrapped. In a block of three lines only the middle one is wrapped,
// since the other two carry the tags.
TEST(HTMLParser, Code) {
    // The three-backtick form accepts fewer characters than a single span does. "f(x);" is outside
    // its set, so the three pairs of backticks are each taken as a span and give three nested
    // elements. A colon is refused by the single span too, and that text stays as typed.
    expectBodies({
        {"two spans", QStringLiteral("`a` and `b`"), QStringLiteral("<code>a</code> and <code>b</code>")},
        {"span then text", QStringLiteral("see `x` y"), QStringLiteral("<p>see <code>x</code> y</p>")},
        {"line ending in a span", QStringLiteral("see `x`"), QStringLiteral("see <code>x</code>")},
        {"colon refused", QStringLiteral("`a:b`"), QStringLiteral("<p>`a:b`</p>")},
        {"empty span", QStringLiteral("``"), QStringLiteral("<p>``</p>")},
        {"block outside its class nests", QStringLiteral("```f(x);```"),
         QStringLiteral("<code><code><code>f(x);</code></code></code>")},
        {"block", QStringLiteral("```\ncode\n```"), QStringLiteral("<code>code</code>")},
        {"block of three lines", QStringLiteral("```\na\nb\nc\n```"), lines({"<code>a", "<p>b</p>", "c</code>"})},
        {"markers inside code", QStringLiteral("`**x**`"), QStringLiteral("<code><b>x</b></code>")},
        {"underscores inside code", QStringLiteral("`a_b_c`"), QStringLiteral("<code>a<em>b</em>c</code>")},
        {"header line inside a span", QStringLiteral("`a\n#b`"), lines({"<code>a", "<h1>b</code></h1>"})},
    });
}

// A quote needs "> " and at least one character after it, and each quoted line gets its own
// blockquote. A rule is a line of three or more of "-", "*" and "_", which may be mixed; one
// trailing blank already spoils it. In "* * *" the first two stars become empty italics and the
// third is left over.
TEST(HTMLParser, QuotesRulesHeaders) {
    // The number of leading marks is the header level, with no stop at six: seven marks give <h7>,
    // which, unlike the real header tags, is then wrapped in a paragraph. No blank is needed after
    // the marks, but blanks before them prevent a header. A closing run is removed only when a
    // blank stands in front of it, so "## Title ##  " loses it and "#a#" keeps its last mark.
    expectBodies({
        {"quote", QStringLiteral("> quote"), lines({"<blockquote>", "<p>quote</p>", "</blockquote>"})},
        {"no blank after >", QStringLiteral(">quote"), QStringLiteral("<p>>quote</p>")},
        {"nothing after the blank", QStringLiteral("> "), QStringLiteral("<p>> </p>")},
        // The quote is everything after "> ", not cut at a second ">".
        {"second >", QStringLiteral("> a > b"), lines({"<blockquote>", "<p>a > b</p>", "</blockquote>"})},
        {"nested marker", QStringLiteral("> > x"), lines({"<blockquote>", "<p>> x</p>", "</blockquote>"})},
        {"tag in a quote", QStringLiteral("> see <b>this</b>"),
         lines({"<blockquote>", "<p>see <b>this</b></p>", "</blockquote>"})},
        {"each quoted line", QStringLiteral("> a\n> a b"),
         lines({"<blockquote>", "<p>a</p>", "</blockquote>", "<blockquote>", "<p>a b</p>", "</blockquote>"})},
        {"rules", QStringLiteral("---\n***\n___\n_-*\n----------"), lines({"<hr>", "<hr>", "<hr>", "<hr>", "<hr>"})},
        {"two dashes", QStringLiteral("--"), QStringLiteral("<p>--</p>")},
        {"trailing blank", QStringLiteral("--- "), QStringLiteral("<p>--- </p>")},
        {"spaced stars", QStringLiteral("* * *"), QStringLiteral("<p><em></em> *</p>")},
        {"dashes under text", QStringLiteral("Title\n---"), lines({"<p>Title</p>", "<hr>"})},
        {"header", QStringLiteral("# Title"), QStringLiteral("<h1>Title</h1>")},
        {"six", QStringLiteral("###### Six"), QStringLiteral("<h6>Six</h6>")},
        {"seven", QStringLiteral("####### Seven"), QStringLiteral("<p><h7>Seven</h7></p>")},
        {"no blank", QStringLiteral("#tag"), QStringLiteral("<h1>tag</h1>")},
        {"marks only", QStringLiteral("##"), QStringLiteral("<h2></h2>")},
        {"one mark", QStringLiteral("#"), QStringLiteral("<p>#</p>")},
        {"indented", QStringLiteral("  # x"), QStringLiteral("<p>  # x</p>")},
        // Only the leading run and a closing run after a blank are notation.
        {"marks in the text", QStringLiteral("# C# and F#"), QStringLiteral("<h1>C# and F#</h1>")},
        {"number sign", QStringLiteral("# Issue #42"), QStringLiteral("<h1>Issue #42</h1>")},
        {"closing run", QStringLiteral("## Title ##  "), QStringLiteral("<h2>Title</h2>")},
        {"closing run only", QStringLiteral("# #"), QStringLiteral("<h1></h1>")},
        {"mark glued to a word at the end", QStringLiteral("#a#"), QStringLiteral("<h1>a#</h1>")},
    });
}

// An image needs a title in quotes. Without one, "[logo](logo.png)" is taken as a link and the "!"
// stays in front of it. The size follows the title as "=64x32" or "=64"; "x32" without "=" is
// dropped and the image is still made, while "=x32" leaves the whole notation as typed.
TEST(HTMLParser, ImagesAndLinks) {
    // Blanks at the start of an alt text or link text are removed and those at its end are kept,
    // so "[ a b ]" gives "a b ". Addresses of plain links keep both. Some characters stop a match
    // altogether, such as "+" in an alt text or "?" in an address.
    expectBodies({
        {"image", QStringLiteral(R"(![logo](img/logo.png "Company logo"))"),
         QStringLiteral("<p><img src='img/logo.png' alt='logo' title='Company logo'></p>")},
        {"image with size", QStringLiteral(R"(![logo](img/logo.png "Company logo" =64x32))"),
         QStringLiteral("<p><img src='img/logo.png' alt='logo' title='Company logo' width='64' height='32'></p>")},
        {"image with width", QStringLiteral(R"(![logo](img/logo.png "Company logo" =64))"),
         QStringLiteral("<p><img src='img/logo.png' alt='logo' title='Company logo' width='64'></p>")},
        {"size split ignores case", QStringLiteral(R"(![logo](a.png "t" =64X32))"),
         QStringLiteral("<p><img src='a.png' alt='logo' title='t' width='64' height='32'></p>")},
        {"height without =", QStringLiteral(R"(![logo](img/logo.png "Company logo"x32))"),
         QStringLiteral("<p><img src='img/logo.png' alt='logo' title='Company logo'></p>")},
        {"= without width", QStringLiteral(R"(![logo](img/logo.png "Company logo" =x32))"),
         QStringLiteral(R"(<p>![logo](img/logo.png "Company logo" =x32)</p>)")},
        {"image without title", QStringLiteral("![logo](logo.png)"),
         QStringLiteral("<p>!<a href='logo.png'>logo</a></p>")},
        {"blank alt", QStringLiteral(R"(![ ](a.png "t"))"),
         QStringLiteral("<p><img src='a.png' alt='' title='t'></p>")},
        {"alt blanks", QStringLiteral(R"(![  a b  ](a.png "t"))"),
         QStringLiteral("<p><img src='a.png' alt='a b  ' title='t'></p>")},
        {"alt refuses +", QStringLiteral(R"(![a+b](x.png "t"))"), QStringLiteral(R"(<p>![a+b](x.png "t")</p>)")},
        {"titled link", QStringLiteral(R"([Docs](docs/index.html "Read me"))"),
         QStringLiteral("<p><a href='docs/index.html' title='Read me'>Docs</a></p>")},
        {"address keeps blanks", QStringLiteral("[Docs]( docs.html )"),
         QStringLiteral("<p><a href=' docs.html '>Docs</a></p>")},
        {"link text blanks", QStringLiteral("[ a b ](x.html)"), QStringLiteral("<p><a href='x.html'>a b </a></p>")},
        {"address refuses ?", QStringLiteral("[a](page.html?x=1)"), QStringLiteral("<p>[a](page.html?x=1)</p>")},
        {"empty brackets", QStringLiteral("[](x) ![]()"), QStringLiteral("<p>[](x) ![]()</p>")},
        {"emphasis inside link text", QStringLiteral("[a *b* c](x.html)"),
         QStringLiteral("<p><a href='x.html'>a <em>b</em> c</a></p>")},
        {"non-ASCII link", QStringLiteral("[caf\u00e9 ") + emoji() + QStringLiteral("](https://x.org/a \"t\u00e9\")"),
         QStringLiteral("<p><a href='https://x.org/a' title='t\u00e9'>caf\u00e9 ") + emoji() +
             QStringLiteral("</a></p>")},
    });
}

TEST(HTMLParser, Tables) {
    // The frame that most cases share: a paragraph above, the table, and a paragraph below. The
    // lines with <tbody> and </tbody> stand in paragraph tags because those two are not among the
    // tags that keep a line from being wrapped, as <table>, <tr> and <td> are.
    const QString head = QStringLiteral("<p>x</p>\n<table>\n<p><tbody></p>\n");
    const QString tail = QStringLiteral("<p></tbody></p>\n</table>\n<p>y</p>");
    // A row with a single cell of "=" is a separator and is never shown. It turns the first row
    // into a header only when it is the second of at least three rows, so "|a|\n|=|" stays plain
    // data. "|==|==|" has two cells and counts as data. A row must start its line and have a line
    // end both before and after it, which is why rows on the first or last line of the text stay
    // paragraphs.
    expectBodies({
        {"header row", QStringLiteral("x\n|Name|Size|\n|===|\n|a|1|\ny"),
         head +
             lines(
                 {"<tr>", "<th>Name</th>", "<th>Size</th>", "</tr>", "<tr>", "<td>a</td>", "<td>1</td>", "</tr>", ""}) +
             tail},
        {"single row", QStringLiteral("x\n|a|b|\ny"),
         head + lines({"<tr>", "<td>a</td>", "<td>b</td>", "</tr>", ""}) + tail},
        {"two rows need no header", QStringLiteral("x\n|a|\n|=|\ny"),
         head + lines({"<tr>", "<td>a</td>", "</tr>", ""}) + tail},
        {"separators anywhere", QStringLiteral("x\n|a|\n|b|\n|=====|\n|c|\ny"),
         head +
             lines({"<tr>", "<td>a</td>", "</tr>", "<tr>", "<td>b</td>", "</tr>", "<tr>", "<td>c</td>", "</tr>", ""}) +
             tail},
        {"= cells are data", QStringLiteral("x\n|==|==|\ny"),
         head + lines({"<tr>", "<td>==</td>", "<td>==</td>", "</tr>", ""}) + tail},
        {"separator first", QStringLiteral("x\n|=|\n|=|\n|a|\ny"),
         head + lines({"<tr>", "<td>a</td>", "</tr>", ""}) + tail},
        {"empty and spaced cells", QStringLiteral("x\n|a||b|\n| a |\ny"),
         head + lines({"<tr>", "<td>a</td>", "<td></td>", "<td>b</td>", "</tr>", "<tr>", "<td> a </td>", "</tr>", ""}) +
             tail},
        {"|| ends the rows", QStringLiteral("x\n|a|\n||\n|b|\ny"),
         head +
             lines({"<tr>", "<td>a</td>", "</tr>", "<p></tbody></p>", "</table>", "<p>||</p>", "<table>",
                    "<p><tbody></p>", "<tr>", "<td>b</td>", "</tr>", ""}) +
             tail},
        {"indented row", QStringLiteral("x\n |a|\ny"), lines({"<p>x</p>", "<p> |a|</p>", "<p>y</p>"})},
        {"row on the first line", QStringLiteral("|h|\n|=|\n|a|\ny"),
         lines({"<p>|h|</p>", "<table>", "<p><tbody></p>", "<tr>", "<td>a</td>", "</tr>", "<p></tbody></p>", "</table>",
                "<p>y</p>"})},
        {"row on the last line", QStringLiteral("x\n|a|\n|b|"),
         lines({"<p>x</p>", "<table>", "<p><tbody></p>", "<tr>", "<td>a</td>", "</tr>", "<p></tbody></p>", "</table>",
                "<p>|b|</p>"})},
        {"separators only", QStringLiteral("x\n|=|\n|==|\ny"), head + tail},
    });
}

// An item needs its marker, one blank and some text. Only that one blank is removed, so "-  a"
// keeps a blank before the "a". The typed numbers are dropped and the browser counts anew. An
// empty line, other text or the other kind of marker closes the list.
TEST(HTMLParser, ListsAndParagraphs) {
    // Italics win over star items: in "* a\n* b" the two stars form a pair across the line end,
    // and trimming the blanks inside it joins both lines into one. A final line end leaves an
    // empty last line behind, which becomes </br>.
    expectBodies({
        {"ordered", QStringLiteral("1. one\n2. two\ntext"),
         lines({"<ol>", "<li>one</li>", "<li>two</li>", "</ol>", "<p>text</p>"})},
        {"numbers play no part", QStringLiteral("1. b\n7. a"), lines({"<ol>", "<li>b</li>", "<li>a</li>", "</ol>"})},
        {"item text", QStringLiteral("1. a. b\n\n-  a"),
         lines({"<ol>", "<li>a. b</li>", "</ol>", "</br>", "<ul>", "<li> a</li>", "</ul>"})},
        {"not items", QStringLiteral("1.\n-a\n  - a"), lines({"<p>1.</p>", "<p>-a</p>", "<p>  - a</p>"})},
        {"empty line ends a list", QStringLiteral("1. a\n\n2. b"),
         lines({"<ol>", "<li>a</li>", "</ol>", "</br>", "<ol>", "<li>b</li>", "</ol>"})},
        {"ordered then unordered", QStringLiteral("1. one\n- a\ntext"),
         lines({"<ol>", "<li>one</li>", "</ol>", "<ul>", "<li>a</li>", "</ul>", "<p>text</p>"})},
        {"unordered then ordered", QStringLiteral("- a\n1. one"),
         lines({"<ul>", "<li>a</li>", "</ul>", "<ol>", "<li>one</li>", "</ol>"})},
        {"plus items", QStringLiteral("+ a\n+ b"), lines({"<ul>", "<li>a</li>", "<li>b</li>", "</ul>"})},
        {"star items meet italics first", QStringLiteral("* a\n* b"), QStringLiteral("<p><em>a</em> b</p>")},
        {"final line end", QStringLiteral("a\n"), lines({"<p>a</p>", "</br>"})},
        {"wrapped inline tags", QStringLiteral("**b** x\n*e* x\n~s~ x\n[a](b) x"),
         lines({"<p><b>b</b> x</p>", "<p><em>e</em> x</p>", "<p><strike>s</strike> x</p>",
                "<p><a href='b'>a</a> x</p>"})},
        {"user block tags count, in any case", QStringLiteral("<H2>x</H2>\n<hr>\n<td>y"),
         lines({"<H2>x</H2>", "<hr>", "<td>y"})},
    });
}

TEST(HTMLParser, LongInputsStillConvert) {
    // Spans and tables of this size made the classic patterns give up half way.
    const QString words = QString(QStringLiteral("word ")).repeated(3999) + QStringLiteral("words"); // 20,000
    const struct {
        const char* marker;
        const char* tag;
    } spans[] = {{"**", "b"}, {"__", "b"}, {"*", "em"}, {"_", "em"}, {"~~", "strike"}};
    for (const auto& s : spans) {
        SCOPED_TRACE(s.marker);
        const QString m = QString::fromLatin1(s.marker);
        const QString tag = QString::fromLatin1(s.tag);
        EXPECT_EQ(parse(QStringLiteral("x ") + m + words + m),
                  page(QStringLiteral("<p>x <") + tag + QLatin1Char('>') + words + QStringLiteral("</") + tag +
                       QStringLiteral("></p>")));
    }
    EXPECT_EQ(parse(QStringLiteral("x `") + words + QLatin1Char('`')),
              page(QStringLiteral("x <code>") + words + QStringLiteral("</code>")));
    // Letters and blanks are all within the block's set, so this gives one <code> element and not
    // three nested ones.
    EXPECT_EQ(parse(QStringLiteral("x ```") + words + QStringLiteral("```")),
              page(QStringLiteral("x <code>") + words + QStringLiteral("</code>")));
    EXPECT_EQ(parse(QLatin1Char('[') + words + QStringLiteral("](x \"") + words + QStringLiteral("\")")),
              page(QStringLiteral("<p><a href='x' title='") + words + QStringLiteral("'>") + words +
                   QStringLiteral("</a></p>")));

    // The text above and the "y" added below give the first and last rows the line ends they need.
    // The running number makes each row different, so a lost, repeated or misplaced row changes
    // the result. No row is a separator, so the first one stays plain data.
    QString table = QStringLiteral("x\n");
    QStringList rows = {QStringLiteral("<p>x</p>"), QStringLiteral("<table>"), QStringLiteral("<p><tbody></p>")};
    for (int i = 0; i < 50000; ++i) {
        table += QStringLiteral("|a|") + QString::number(i) + QStringLiteral("|\n");
        rows << QStringLiteral("<tr>") << QStringLiteral("<td>a</td>")
             << QStringLiteral("<td>") + QString::number(i) + QStringLiteral("</td>") << QStringLiteral("</tr>");
    }
    rows << QStringLiteral("<p></tbody></p>") << QStringLiteral("</table>") << QStringLiteral("<p>y</p>");
    EXPECT_EQ(parse(table + QLatin1Char('y')), page(rows.join(QLatin1Char('\n'))));
}

TEST(HTMLParser, SpansOfManyMegabytesAreRendered) {
    // Past ten million characters the pattern engine gave up on a span and left it as typed.
    const QString words = QString(QStringLiteral("word ")).repeated(2'200'000) + QStringLiteral("words");
    // The first two fields are what is typed around the words, the last two what is expected in
    // their place. The code span ends its line, so its expected text has no paragraph tags. The
    // words come to 2,200,000 times 5 plus 5, or 11,000,005 characters.
    const struct {
        const char* open;
        const char* close;
        const char* opening;
        const char* closing;
    } spans[] = {{"**", "**", "<p>x <b>", "</b></p>"}, {"`", "`", "x <code>", "</code>"}};
    for (const auto& s : spans) {
        SCOPED_TRACE(s.open);
        EXPECT_EQ(parse(QStringLiteral("x ") + QLatin1String(s.open) + words + QLatin1String(s.close)),
                  page(QLatin1String(s.opening) + words + QLatin1String(s.closing)));
    }
}

TEST(HTMLParser, LinksAfterAddressesWithLongDigitRuns) {
    // A link without a title whose address is a long run of digits made the titled-link search give
    // up, and every titled link after it stayed as typed.
    for (const int digits : {30, 1000, 20000}) {
        SCOPED_TRACE(digits);
        // Gives "x" followed by that many ones as the address of the first, untitled link. The two
        // titled links behind it must still be converted, each with its own address and title.
        const QString number(digits, QLatin1Char('1'));
        EXPECT_EQ(parse(QStringLiteral("[a](x") + number + QStringLiteral(") [b](y \"t\") [c](z \"u\")")),
                  page(QStringLiteral("<p><a href='x") + number +
                       QStringLiteral("'>a</a> <a href='y' title='t'>b</a> <a href='z' title='u'>c</a></p>")));
    }
}

TEST(HTMLParser, TextBeforeCodeSpansMayHoldEmoji) {
    // The restart in front of a code element can fall inside an emoji; the later spans still count.
    const QString e = emoji();
    // In the first case the emoji's two QChars and thirteen digits stand before the first
    // backtick, so the emoji's second half lies fourteen QChars in front of it. The number of
    // digits matters: a longer or shorter run would move that place. The other cases put emoji
    // right before, inside and between the spans.
    expectBodies({
        {"restart inside the emoji", e + QStringLiteral("1234567890123`a` `b`"),
         e + QStringLiteral("1234567890123<code>a</code> <code>b</code>")},
        {"emoji right before", e + QStringLiteral("`a` `b` `c`"),
         e + QStringLiteral("<code>a</code> <code>b</code> <code>c</code>")},
        {"emoji in the spans",
         QStringLiteral("x`") + e + QStringLiteral("` ") + e + e + QStringLiteral("`") + e + QStringLiteral("` y"),
         QStringLiteral("<p>x<code>") + e + QStringLiteral("</code> ") + e + e + QStringLiteral("<code>") + e +
             QStringLiteral("</code> y</p>")},
        {"emoji and strike", e + e + QStringLiteral("~~a~~ ") + e,
         QStringLiteral("<p>") + e + e + QStringLiteral("<strike>a</strike> ") + e + QStringLiteral("</p>")},
    });
}

TEST(HTMLParser, HalfACharacterDoesNotStopTheConversion) {
    // 0xDC00 is the second half of a surrogate pair without its first. It comes out as U+FFFD, the
    // replacement character, and the notation after it is still converted.
    EXPECT_EQ(parse(QStringLiteral("x") + QChar(0xDC00) + QStringLiteral(" **b** `c`")),
              page(QStringLiteral("x\uFFFD <b>b</b> <code>c</code>")));
}

// Puts the notations directly under one another, mostly without empty lines, to show that
// neighbours do not disturb each other. The table has a rule above and a list below, yet its
// second row still makes "Name" and "Size" header cells. The ordered list is closed before "- x"
// opens the next one, and the empty line closes that in turn before leaving its </br>.
TEST(HTMLParser, Document) {
    const QString text = lines({
        "# Notes",
        "Some **bold**, *italic* and `code` with a [link](https://example.org/docs \"Docs\").",
        "![logo](img/logo.png \"Logo\" =64x32)",
        "> quoted",
        "---",
        "|Name|Size|",
        "|===|",
        "|a|1|",
        "1. one",
        "2. two",
        "- x",
        "",
        "~~gone~~",
    });
    const QString body = lines({
        "<h1>Notes</h1>",
        "<p>Some <b>bold</b>, <em>italic</em> and <code>code</code> with a <a href='https://example.org/docs' "
        "title='Docs'>link</a>.</p>",
        "<p><img src='img/logo.png' alt='logo' title='Logo' width='64' height='32'></p>",
        "<blockquote>",
        "<p>quoted</p>",
        "</blockquote>",
        "<hr>",
        "<table>",
        "<p><tbody></p>",
        "<tr>",
        "<th>Name</th>",
        "<th>Size</th>",
        "</tr>",
        "<tr>",
        "<td>a</td>",
        "<td>1</td>",
        "</tr>",
        "<p></tbody></p>",
        "</table>",
        "<ol>",
        "<li>one</li>",
        "<li>two</li>",
        "</ol>",
        "<ul>",
        "<li>x</li>",
        "</ul>",
        "</br>",
        "<p><strike>gone</strike></p>",
    });
    EXPECT_EQ(parse(text), page(body));
}

TEST(HTMLParser, ConversionsRunInParallel) {
    // The preview converts on a worker thread while an export may convert on the main thread; the
    // compiled patterns they share must give each the same page.
    const QString text =
        QStringLiteral("# T\n**b** *i* `c` ~~s~~ [l](x \"t\") [m](y)\n![a](p.png \"q\")\nx\n|a|b|\n|c|d|\n- i\n");
    // Converted on the main thread alone, as the measure for the 200 conversions that follow.
    const QString expected = parse(text);
    std::vector<std::thread> threads;
    // One counter per thread, all created before the first thread starts. Each thread writes only
    // its own element and the vector is not resized, so no lock is needed.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The index t is captured by value because the loop changes it while threads are already
        // running; the rest is shared by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                mismatches[t] += HTMLParser(text).Parse(false) != expected;
        });
    }
    // The counters may be read only after the joins, and a std::thread that is destroyed while
    // still joinable would end the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
