#pragma once

#include <QString>

// Turns the text of one snippet, written in the program's Markdown dialect, into one complete HTML
// page by twelve search-and-replace passes in a fixed order. One instance serves one conversion:
// calling Parse again would convert the converted body once more.
class HTMLParser {
public:
    explicit HTMLParser(const QString& text);

    // The page. With removeLineEnds every line end is taken out of the finished page; callers pass
    // false. Nothing is escaped: HTML in the text reaches the page as markup.
    QString Parse(bool removeLineEnds);

    // The text being converted; after Parse, the converted body without page head and tail.
    const QString& sourceText() const { return m_sourceText; }

    static const QString pageHead;
    static const QString pageTail;

private:
    void addParagraph();
    void checkForBlockQuote();
    void checkForBold();
    void checkForCode();
    void checkForHeaders();
    void CheckForHorizontalRuler();
    void checkForImages();
    void checkForItalics();
    void checkForLinks();
    void checkForLists();
    void checkForStriketrough();
    void checkForTables();

    void noteFailures(const char* pass, int failures) const;

    QString m_sourceText;
};
