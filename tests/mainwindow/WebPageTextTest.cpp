#include "mainwindow/WebPageText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(WebPageText, PutsHttpInFrontOfAnAddressWithoutAWebScheme) {
    const struct {
        const char* typed;
        const char* address;
    } cases[] = {
        {"example.com/a?b=c", "http://example.com/a?b=c"},
        {"localhost:8080/p", "http://localhost:8080/p"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"hTtP://x", "hTtP://x"},
        // Nothing is trimmed, and an empty address is "http://" alone.
        {" example.com", "http:// example.com"},
        {"", "http://"},
        {"ftp://example.com", "http://ftp://example.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebPageText::fetchAddress(text(c.typed)), text(c.address)) << c.typed;
}

TEST(WebPageText, FetchesOnlyWebAddressesWhateverIsTyped) {
    const struct {
        const char* typed;
        const char* url; // empty: nothing is fetched
    } cases[] = {
        {"example.com/a", "http://example.com/a"},
        {"127.0.0.1:8080/p", "http://127.0.0.1:8080/p"},
        {"HTTPS://Example.com/P", "https://example.com/P"},
        // Another scheme of its own is refused, not read as a host called "file" or "ftp".
        {"file:///etc/passwd", ""},
        {"file:/etc/passwd", ""},
        {"FTP://example.com/", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = WebPageText::fetchUrl(text(c.typed));
        if (*c.url) {
            EXPECT_EQ(url.toString(), text(c.url)) << c.typed;
        } else {
            EXPECT_FALSE(url.isValid() && !url.host().isEmpty()) << c.typed;
        }
    }
}

TEST(WebPageText, FindsTheFirstQuotedCharsetDeclaration) {
    const struct {
        QByteArray page;
        const char* charset;
    } cases[] = {
        {"<meta charset=\"windows-1252\">", "windows-1252"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", "windows-1252"},
        {"<META CHARSET=\"ISO-8859-1\">", "ISO-8859-1"},
        // Unquoted at the end of a tag: no closing quote, no declaration.
        {"<meta charset=utf-8>", ""},
        {"<meta charset=\"\">", ""},
        {"<meta charset=\"koi8-r\"><meta charset=\"utf-8\">", "koi8-r"},
        {"no declaration at all", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebPageText::declaredCharset(c.page), text(c.charset)) << c.page.constData();
}

TEST(WebPageText, DecodesByTheDeclaredCharsetElseAsUtf8) {
    const struct {
        QByteArray page;
        const char* expected;
    } cases[] = {
        {"<meta charset=\"windows-1252\">caf\xe9 \x80", "<meta charset=\"windows-1252\">café €"},
        {"<meta charset=\"iso-8859-1\">caf\xe9", "<meta charset=\"iso-8859-1\">café"},
        {"<meta charset=\"koi8-r\">\xd0\xd2\xc9\xd7\xc5\xd4", "<meta charset=\"koi8-r\">привет"},
        // Unknown or missing declarations: UTF-8, bad bytes shown as replacement characters.
        {"<meta charset=\"x-no-such-set\">café", "<meta charset=\"x-no-such-set\">café"},
        {"<meta charset=utf-8>caf\xe9!", "<meta charset=utf-8>caf\uFFFD!"},
        // A sequence cut off at the very end is not dropped.
        {"<meta charset=\"utf-8\">caf\xc3", "<meta charset=\"utf-8\">caf\uFFFD"},
        {"caf\xc3", "caf\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebPageText::decode(c.page), text(c.expected)) << c.page.toHex().constData();
}

} // namespace
