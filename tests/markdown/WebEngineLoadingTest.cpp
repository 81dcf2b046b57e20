// The web engine as the program gets it: this test program, like the program, does not link the engine, so
// nothing of it is loaded until the first preview is made.
#include "markdown/PreviewWebView.h"
#include "ui/WebPageView.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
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

// The engine's libraries missing or broken on the machine: the preview stays blank and says why, and the
// program goes on.
TEST(WebEngineLoading, AnEngineThatDoesNotLoadLeavesABlankPreviewThatSaysSo) {
    // The dynamic loader reads its search path once, at start: a fresh run of this test program finds a broken
    // engine library first.
    QTemporaryDir broken;
    ASSERT_TRUE(broken.isValid());
    QFile library(broken.filePath(QStringLiteral("libQt6WebEngineCore.so.6")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write("not a library");
    library.close();
    const QByteArray searchPath = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(broken.path()) + (searchPath.isEmpty() ? "" : ":" + searchPath));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PreviewWebView view;
            view.resize(600, 400);
            view.show();
            const QLabel* word = view.findChild<QLabel*>();
            std::fprintf(stderr, "engine %s, word shown: %s\n", view.focusProxy() ? "made" : "none",
                         word && word->isVisible() ? qPrintable(word->text()) : "none");
            view.setMarkdownNow(QStringLiteral("# Heading"));
            const bool converted = QTest::qWaitFor([&] { return view.currentPage().contains("Heading"); }, 30000);
            std::fflush(stderr);
            std::_Exit(converted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "engine none, word shown: The preview cannot be shown: its web engine did not load\\.");
    qputenv("LD_LIBRARY_PATH", searchPath);
}

} // namespace
