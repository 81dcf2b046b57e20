// The web engine as the program gets it: this test program, like the program, does not link the engine, so
// nothing of it is loaded until the first preview is made.
#include "markdown/PreviewWebView.h"
#include "ui/WebPageView.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

TEST(WebEngineLoading, TheFirstPreviewLoadsTheEngineAndShowsItsPage) {
    EXPECT_FALSE(mapped("libQt6WebEngineCore"));
    EXPECT_FALSE(mapped("libverbatix_webengine"));

    PreviewWebView view;
    view.resize(600, 400);
    view.show();
    EXPECT_TRUE(mapped("libQt6WebEngineCore"));
    QWidget* engine = view.focusProxy();
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(qobject_cast<WebPageView*>(engine), nullptr);

    QSignalSpy loads(engine, SIGNAL(loadFinished(bool)));
    view.setMarkdownNow(QStringLiteral("# Heading\n\nsome **bold** words"));
    ASSERT_TRUE(loads.wait(30000));
    EXPECT_TRUE(loads.takeFirst().value(0).toBool());
    EXPECT_TRUE(view.currentPage().contains("<b>bold</b>")) << view.currentPage().toStdString();
}

} // namespace
