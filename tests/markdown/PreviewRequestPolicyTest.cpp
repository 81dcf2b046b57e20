// What the preview's pages may fetch, and when the web engine counts as sandboxed.
#include "markdown/PreviewRequestPolicy.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Resource = PreviewRequestPolicy::Resource;

} // namespace

// The rows fix three rules. The current page and data: addresses pass with or without a sandbox,
// http and https pass only as images and only when sandboxed, and other schemes are refused even
// then. The last check passes two empty addresses: they are equal, so comparing address with page
// alone would wrongly let the request through.
TEST(PreviewRequestPolicy, OnlyThePageDataAndSandboxedRemoteImages) {
    // The page the requests are judged against. Page 6 has the same scheme and host but is
    // refused, so sharing them is not enough; a #bottom fragment on page 7 still counts as the
    // same page.
    const QUrl page(QStringLiteral("verbatix-preview://page/7.html"));
    const struct {
        const char* url;
        Resource resource;
        bool sandboxed;
        bool allowed;
    } cases[] = {
        {"verbatix-preview://page/7.html", Resource::Other, false, true},
        {"verbatix-preview://page/7.html#bottom", Resource::Other, false, true},
        {"verbatix-preview://page/6.html", Resource::Other, true, false},
        {"verbatix-preview://page/other.png", Resource::Image, true, false},
        {"data:image/png;base64,AAAA", Resource::Image, false, true},
        {"DATA:text/css,p{}", Resource::Other, false, true},
        {"http://127.0.0.1:8000/a.png", Resource::Image, true, true},
        {"HTTPS://example.org/a.png", Resource::Image, true, true},
        {"http://127.0.0.1:8000/a.png", Resource::Image, false, false},
        {"https://example.org/a.png", Resource::Image, false, false},
        {"https://example.org/style.css", Resource::Other, true, false},
        {"https://example.org/font.woff", Resource::Other, true, false},
        {"https://example.org/frame.html", Resource::Other, true, false},
        {"ftp://example.org/a.png", Resource::Image, true, false},
        {"file:///etc/hostname", Resource::Image, true, false},
        {"blob:https://example.org/1234", Resource::Image, true, false},
        {"ws://example.org/", Resource::Other, true, false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as the same address appears with different resources
        // and sandbox states.
        SCOPED_TRACE(std::string(c.url) + (c.resource == Resource::Image ? " image" : " other") +
                     (c.sandboxed ? ", sandboxed" : ", no sandbox"));
        EXPECT_EQ(PreviewRequestPolicy::allows(QUrl(QString::fromLatin1(c.url)), c.resource, page, c.sandboxed),
                  c.allowed);
    }
    // Before the first page there is no page of its own.
    EXPECT_FALSE(PreviewRequestPolicy::allows(QUrl(), Resource::Other, QUrl(), true));
}

// Any one of three things is enough to turn the sandbox off: user id 0, the variable being set, or
// one of the switches.
TEST(PreviewRequestPolicy, TheSandboxIsOffForRootAndWhereTurnedOff) {
    // The flags have to be compared switch by switch: --disable-gpu leaves the sandbox on though
    // it begins like --disable-namespace-sandbox, a value such as =1 does not hide a switch, and
    // two spaces between switches must not either.
    const struct {
        unsigned user;
        bool variableSet;
        const char* flags;
        bool sandboxed;
    } cases[] = {
        {1000, false, "", true},
        {1000, false, "--enable-logging --v=1 --disable-gpu", true},
        {0, false, "", false},
        {1000, true, "", false},
        {1000, false, "--no-sandbox", false},
        {1000, false, "--enable-logging  --single-process", false},
        {1000, false, "--no-zygote", false},
        {1000, false, "--disable-seccomp-filter-sandbox", false},
        {1000, false, "--disable-namespace-sandbox=1", false},
        // The engine takes a switch with one dash as well as with two.
        {1000, false, "-no-sandbox", false},
        {1000, false, "-single-process", false},
        {1000, false, "-no-zygote=1", false},
        {1000, false, "-disable-setuid-sandbox", false},
        {1000, false, "-enable-logging -v=1", true},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows
    // every row that disagrees.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.user) + (c.variableSet ? " variable set " : " ") + c.flags);
        EXPECT_EQ(PreviewRequestPolicy::engineSandboxed(c.user, c.variableSet, QString::fromLatin1(c.flags)),
                  c.sandboxed);
    }
}
