#pragma once

#include <QString>

// Stand-in until the converter lands: wraps the text in the page head and tail.
class HTMLParser {
public:
    explicit HTMLParser(const QString& text) : sourceText(text) {}
    QString Parse(bool) {
        if (sourceText.isEmpty())
            return QStringLiteral("<!DOCTYPE HTML>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n</head>\n<body>\n\n</body>\n</html>");
        return QStringLiteral("<!DOCTYPE HTML>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n</head>\n<body>\n") + sourceText +
               QStringLiteral("\n</body>\n</html>");
    }
    QString sourceText;
};
