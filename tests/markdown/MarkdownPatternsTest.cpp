// The converter's patterns against the classic forms of the dialect they replace: same characters
// in every class, same hits on every text the classic forms can still search.
#include "markdown/MarkdownPatterns.h"

#include "QStringPrinter.h"
#include "platform/RegEx.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Inside the square brackets the | separates nothing: it is one more accepted character, so a bar
// may stand in bold text. The asterisk and the backtick are in neither alternative, so a run of
// this class stops at the next such marker.
const QString classicInline =
    QStringLiteral(R"(([^\x00-\x7F]|[\w|\d|\s|!"#@\||\$|%|&|\/|\(|\)|\=|\?|\¿|\.|\-|\[|\]|\{|\}|;|,|\<|\>|\'|\+]))");
// Differs from classicInline only in the quote it lists: U+2019 instead of the ASCII apostrophe.
// U+2019 is already accepted as non-ASCII, so the real effect is that italic text containing '
// finds no match.
const QString classicItalic =
    QStringLiteral(R"(([^\x00-\x7F]|[\w|\d|\s|!"#@\||\$|%|&|\/|\(|\)|\=|\?|\¿|\.|\-|\[|\]|\{|\}|;|,|\<|\>|\’|\+]))");
// Narrower than the inline class: of the ASCII punctuation it takes only the bar, hyphen, dot and
// underscore (through \w). The seed "```f(x);```" below is therefore a near miss, since
// parentheses and the semicolon are not accepted.
const QString classicCodeBlock = QStringLiteral(R"(([^\x00-\x7F]|[\w|\d|\s|\n|\-|\.]))");
// Here the | stands outside brackets and does separate alternatives, so a bar is not accepted,
// unlike in the three classes above. The same holds for the address and alt text forms.
const QString classicLinkText = QStringLiteral(R"(([^\x00-\x7F]|\w|\s|\d|\-|\.|\*|\_|~))");
const QString classicAddress = QStringLiteral(R"((\w|\s|\d|\-|\.|\/|\:))");
const QString classicAlt = QStringLiteral(R"((\w|\s|\d|\-|\.))");

// Both forms of a pattern, and the block line pattern, are built with these same options, so a
// difference in hits can come only from the patterns themselves.
RegExOptions noEmptyMatch() {
    RegExOptions options;
    options.matchEmpty = false;
    return options;
}

// Records place and length, so two forms that hit equally often but with different extents still
// compare unequal. searchNext goes on from the search before it on the same object, so one RegEx
// must not serve two texts at once. For "*a **b** c*" the classic italic form gives (0,4), (4,3)
// and (7,4).
std::vector<std::pair<qsizetype, qsizetype>> allHits(RegEx& re, const QString& text) {
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    for (RegExMatch m = re.search(text); m.hasMatch(); m = re.searchNext())
        hits.emplace_back(m.start(), m.length());
    return hits;
}

} // namespace

TEST(MarkdownPatterns, ClassesAcceptTheSameCharactersAsTheClassicAlternatives) {
    using namespace MarkdownPatterns;
    // Each form must be a single class or carry its own parentheses. The test puts \A in front and
    // \z behind, and with a bare | each anchor would bind to one alternative only.
    const struct {
        const char* name;
        QString classic;
        QString ours;
    } classes[] = {
        {"inline", classicInline, inlineClass},
        {"italic", classicItalic, italicClass},
        {"code block", classicCodeBlock, codeBlockClass},
        {"link text", classicLinkText, linkTextClass},
        {"address", classicAddress, addressClass},
        {"alt text", classicAlt, altClass},
        {"rule", QStringLiteral(R"((\*|\-|_))"), ruleClass},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        // Letter case is ignored as in the converter, which is where the two forms could part.
        const RegEx classic(QStringLiteral(R"(\A)") + c.classic + QStringLiteral(R"(\z)"));
        const RegEx ours(QStringLiteral(R"(\A)") + c.ours + QStringLiteral(R"(\z)"));
        ASSERT_TRUE(classic.isValid());
        ASSERT_TRUE(ours.isValid()) << ours.errorString().toStdString();
        int differences = 0;
        // Every character of the first plane, where case folding could part the two forms, and a
        // sample of the others.
        for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 61) {
            // Surrogates are halves of a UTF-16 pair, not characters; one standing alone would not
            // be valid text to match.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            const QString s = QString::fromUcs4(&cp, 1);
            // The counter rises only when the two forms disagree, because && evaluates it last.
            // The first five code points are printed, while the check after the loop reports the
            // full number.
            if (classic.match(s).hasMatch() != ours.match(s).hasMatch() && ++differences <= 5)
                ADD_FAILURE() << "code point " << std::hex << static_cast<unsigned>(cp);
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST(MarkdownPatterns, PatternsFindTheSameHitsAsTheClassicForms) {
    using namespace MarkdownPatterns;
    // Some seeds are there for what lies around the hit: in `![a b](x.png "t")X32)` the match ends
    // at the first closing parenthesis after the title, leaving X32 outside. The link pattern is
    // written with its namespace because POSIX declares a function called link, which would make
    // the bare name ambiguous.
    const struct {
        const char* name;
        QString classic;
        QString ours;
        QStringList seeds;
    } patterns[] = {
        {"image",
         QStringLiteral(R"(\!\[)") + classicAlt + QStringLiteral(R"(+\]\()") + classicAddress +
             QStringLiteral(R"(+ [""])") + classicAddress + QStringLiteral(R"(+[""]( =(\d)+)?(x(\d)+)?\))"),
         image,
         {QStringLiteral(R"(![logo](img/logo.png "Company logo" =64x32))"),
          QStringLiteral(R"(![a b](x.png "t")X32))")}},
        {"titled link",
         QStringLiteral(R"(\[)") + classicLinkText + QStringLiteral(R"(+\]\()") + classicAddress +
             QStringLiteral(R"(+ ")") + classicLinkText + QStringLiteral(R"(+"\))"),
         titledLink,
         {QStringLiteral(R"([Docs](docs/index.html "Read me"))"), QStringLiteral("[\u00e9 ~*](a:b \"t_t\")")}},
        {"link",
         QStringLiteral(R"(\[)") + classicLinkText + QStringLiteral(R"(+\]\()") + classicAddress +
             QStringLiteral(R"(+\))"),
         MarkdownPatterns::link,
         {QStringLiteral("[Docs](docs.html)"), QStringLiteral("[a]( b 1 )")}},
        {"rule", QStringLiteral(R"(^(\*|\-|_){3,}$)"), rule, {QStringLiteral("a\n---\n"), QStringLiteral("_-*")}},
        {"bold",
         QStringLiteral(R"(\*{2})") + classicInline + QStringLiteral(R"(+\*{2})"),
         boldStar,
         {QStringLiteral("**bold**"), QStringLiteral("**a _b_ c**")}},
        {"italic",
         QStringLiteral(R"(\*{1})") + classicItalic + QStringLiteral(R"(+\*{1})"),
         italicStar,
         {QStringLiteral("*it*"), QStringLiteral("*a **b** c*")}},
        {"strike",
         QStringLiteral(R"(~{1,2}([^\x00-\x7F]|[\s\S])+\~{1,2})"),
         strike,
         {QStringLiteral("~~a~~ and ~~b~~")}},
        {"code block",
         QStringLiteral("```") + classicCodeBlock + QStringLiteral("+```"),
         codeBlock,
         {QStringLiteral("```a\nb```"), QStringLiteral("```f(x);```")}},
        {"code span",
         QStringLiteral("`") + classicInline + QStringLiteral("+`"),
         codeSpan,
         {QStringLiteral("`a` and `b`")}},
        {"table", QStringLiteral(R"(\n(\|.+\|\n){1,})"), table, {QStringLiteral("x\n|a|b|\n|===|\n|c|d|\n")}},
    };
    // Fragments of notation, so that random texts often hold whole and nearly whole notations.
    const QStringList fragments = {
        QStringLiteral("!["),     QStringLiteral("["),      QStringLiteral("]("),
        QStringLiteral(")"),      QStringLiteral(" \""),    QStringLiteral("\""),
        QStringLiteral(" ="),     QStringLiteral("x"),      QStringLiteral("12"),
        QStringLiteral("ab"),     QStringLiteral(" "),      QStringLiteral("\n"),
        QStringLiteral("*"),      QStringLiteral("**"),     QStringLiteral("_"),
        QStringLiteral("~"),      QStringLiteral("~~"),     QStringLiteral("`"),
        QStringLiteral("```"),    QStringLiteral("|"),      QStringLiteral("|\n"),
        QStringLiteral("'"),      QStringLiteral("\u2019"), QStringLiteral("\u00e9"),
        QStringLiteral("\u212a"), QStringLiteral("\u017f"), QString::fromUtf8("\xF0\x9F\x98\x80"),
        QStringLiteral(":"),      QStringLiteral("/"),      QStringLiteral("."),
        QStringLiteral("-"),      QStringLiteral("#"),      QStringLiteral("("),
        QStringLiteral(";"),      QStringLiteral("\t"),     QStringLiteral("^"),
        QStringLiteral("\\")};
    // A fixed seed makes a failing text come back on the next run, though only with the same
    // standard library, as the distributions are not specified to the bit. All patterns draw from
    // this one generator, so adding or reordering them changes the texts of those that follow.
    std::mt19937 random(20240601);
    // The distribution includes both ends, hence n - 1. The argument must be at least 1.
    const auto below = [&](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(random);
    };
    const auto randomFragment = [&] {
        return fragments.at(below(fragments.size()));
    };
    // Half the texts are random fragments; the others a notation with a few fragments put in or cut out.
    const auto makeText = [&](const QStringList& seeds) {
        QString text;
        // Draws 0 to 14 fragments, so the empty text is tried too.
        if (below(2) == 0) {
            for (qsizetype n = below(15); n > 0; --n)
                text += randomFragment();
            return text;
        }
        text = seeds.at(below(seeds.size()));
        // Makes 0 to 3 edits; with 0 the seed goes in unchanged, which keeps whole notations among
        // the texts.
        for (qsizetype n = below(4); n > 0; --n) {
            // The + 1 allows an insertion at the very end and keeps the argument valid when
            // earlier edits have emptied the text. Moving to a code point boundary keeps an edit
            // from splitting a surrogate pair such as the emoji's.
            const qsizetype at = RegEx::codePointBoundary(text, below(text.size() + 1));
            if (below(2) == 0) {
                text.insert(at, randomFragment());
            } else {
                // Aims 1 to 3 UTF-16 units further on, which can lie beyond the end of the text;
                // remove then takes only what is left.
                const qsizetype end = RegEx::codePointBoundary(text, at + 1 + below(3));
                text.remove(at, end - at);
            }
        }
        return text;
    };
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.name);
        RegEx classic(p.classic, noEmptyMatch());
        RegEx ours(p.ours, noEmptyMatch());
        ASSERT_TRUE(classic.isValid());
        ASSERT_TRUE(ours.isValid()) << ours.errorString().toStdString();
        int hits = 0;
        for (int i = 0; i < 4000; ++i) {
            const QString text = makeText(p.seeds);
            // The classic form is the reference. Counting its hits alone is enough, since the
            // assertion below demands the same list from the new form.
            const auto expected = allHits(classic, text);
            hits += int(expected.size());
            // A failed ASSERT leaves the whole test, so the patterns after this one are not tried
            // until the difference is gone.
            ASSERT_EQ(allHits(ours, text), expected) << text.toStdString();
        }
        EXPECT_GT(hits, 0); // the texts did exercise the pattern
    }
}

TEST(MarkdownPatterns, BlockLineCheckAgreesWithItsPattern) {
    RegEx pattern(MarkdownPatterns::blockLine, noEmptyMatch());
    ASSERT_TRUE(pattern.isValid());
    // Lines at the edges of the rule: heading levels 0 and 7 beside 1 and 6, a closing code tag
    // with and without a trailing space, and U+212A, the Kelvin sign, which folds to k when case
    // is ignored.
    const QStringList fixed = {
        QString(),
        QStringLiteral("<h1>Title</h1>"),
        QStringLiteral("<H6>"),
        QStringLiteral("<h7>"),
        QStringLiteral("<h0>x"),
        QStringLiteral("</td>"),
        QStringLiteral("<TD>a</TD>"),
        QStringLiteral("<blockquote>"),
        QStringLiteral("<BLOC\u212aQUOTE>"),
        QStringLiteral("</bloc\u212aquote>"),
        QStringLiteral("<blocquote>"),
        QStringLiteral("</br>"),
        QStringLiteral("<br>"),
        QStringLiteral("</code>"),
        QStringLiteral("x</code>"),
        QStringLiteral("x</CODE>"),
        QStringLiteral("x</code> "),
        QStringLiteral(" <li>"),
        QStringLiteral("<p>text</p>"),
        QString::fromUtf8("\xF0\x9F\x98\x80</code>"),
    };
    // Pieces of tags rather than whole ones, so that "<", "block", "quote" and ">" can join into a
    // tag, or into something just short of one.
    const QStringList fragments = {
        QStringLiteral("<"),     QStringLiteral("</"),      QStringLiteral(">"),
        QStringLiteral("h"),     QStringLiteral("H"),       QStringLiteral("1"),
        QStringLiteral("6"),     QStringLiteral("7"),       QStringLiteral("table"),
        QStringLiteral("TaBle"), QStringLiteral("th"),      QStringLiteral("tr"),
        QStringLiteral("td"),    QStringLiteral("hr"),      QStringLiteral("block"),
        QStringLiteral("quote"), QStringLiteral("\u212a"),  QStringLiteral("\u017f"),
        QStringLiteral("li"),    QStringLiteral("o"),       QStringLiteral("u"),
        QStringLiteral("l"),     QStringLiteral("br"),      QStringLiteral("code"),
        QStringLiteral("CODE"),  QStringLiteral("</code>"), QStringLiteral(" "),
        QStringLiteral("x"),     QStringLiteral("\u00e9"),  QString::fromUtf8("\xF0\x9F\x98\x80"),
        QStringLiteral("\r")};
    std::mt19937 random(20261217);
    QStringList lines = fixed;
    for (int i = 0; i < 40000; ++i) {
        QString line;
        // Joins 0 to 6 fragments. None holds a line feed, so each result stays a single line, as
        // the check expects.
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n)
            line += fragments.at(std::uniform_int_distribution<qsizetype>(0, fragments.size() - 1)(random));
        lines << line;
    }
    int hits = 0;
    for (const QString& line : lines) {
        // The pattern decides what is right and isBlockLine has to follow it, so a change to
        // either one must be made in both.
        const bool expected = pattern.match(line).hasMatch();
        hits += expected;
        ASSERT_EQ(MarkdownPatterns::isBlockLine(line), expected) << line.toStdString();
    }
    EXPECT_GT(hits, 100); // the lines did exercise the pattern
}
