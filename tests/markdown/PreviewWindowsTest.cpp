// The preview and cheat-sheet windows against a real library that keeps their frames.
#include "app/App.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wMarkdownCheatsheet.h"
#include "markdown/wWebPreview.h"
#include "prefs/wPasswordEntry.h"
#include "support/EngineView.h"
#include "support/TempLibrary.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/PreviewWindowSupport.h"
#include "ui/ResourceFolder.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty one. A comparison with a
// page is therefore worth something only when the file is known to have content, which the
// cheat-sheet test asserts first.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small bar chart as a PNG inside the page, in one colour nothing else on the page uses.
const QColor chartColour(46, 160, 67);
// Six bars, each 28 wide and standing on row 88: the first is 30 high and starts at row 58. Their
// heights add up to 343, so the chart holds 28 * 343 = 9604 pixels of its colour, the number the
// threshold in RendersASnippet has to stay under.
QString chartImage() {
    QImage chart(240, 90, QImage::Format_RGB32);
    chart.fill(Qt::white);
    QPainter painter(&chart);
    const int heights[] = {30, 55, 42, 70, 62, 84};
    for (int i = 0; i < 6; ++i)
        painter.fillRect(10 + i * 38, 88 - heights[i], 28, heights[i], chartColour);
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Closes a window and has it destroyed before returning. Deferred deletions normally wait for the
// event loop, so they are delivered by hand here, for all objects that have one pending. The
// caller's plain pointer must not be used afterwards; null is accepted, so existingInstance() can
// be passed directly.
template <typename Window> void closeAndWait(Window* window) {
    if (!window)
        return;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Connects the windows to a library of the test's own. The store is set before a test can build a
// window, so a window finds its stored frame while it is being built.
class PreviewWindows : public ::testing::Test {
protected:
    PreviewWindows() { PreviewWindowSupport::setPreferenceStore(&library.database()); }
    // The order matters: the preview closes while the store is still set, then the store is
    // cleared, and only after this body does the library member go away. The cheat sheet is not
    // closed here, so tests that open it close it themselves.
    ~PreviewWindows() override {
        closeAndWait(wWebPreview::existingInstance());
        PreviewWindowSupport::setPreferenceStore(nullptr);
    }
    QString preference(const char* key) { return library->getPreferenceFor(QString::fromLatin1(key)); }
    void setPreference(const char* key, const QString& value) {
        ASSERT_TRUE(library->setPreferenceFor(QString::fromLatin1(key), value));
    }

    TempLibrary library;
};

} // namespace

TEST_F(PreviewWindows, PreviewIsBuiltHiddenAndStoresItsFrameOnceShown) {
    ASSERT_EQ(wWebPreview::existingInstance(), nullptr);
    wWebPreview* preview = wWebPreview::instance();
    EXPECT_EQ(wWebPreview::instance(), preview);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(preview->opened);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Web Preview"));
    // The page gets the built size; the menu bar comes on top of it.
    const int menuBar = preview->menuBar()->sizeHint().height();
    // The bar's height depends on the platform style. Were it 0, the sums below would not show
    // whether the bar is counted at all.
    EXPECT_GT(menuBar, 0);
    EXPECT_EQ(preview->minimumSizeHint(), QSize(600, 400 + menuBar));
    EXPECT_EQ(preview->size(), QSize(600, 400 + menuBar));
    EXPECT_EQ(preview->centralWidget(), preview->htmlRender());
    // Not yet placed on the screen: nothing to remember.
    EXPECT_EQ(preference("htmlviewer"), QString());
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    // The frame is stored some time after the window is shown, and the window may still move
    // meanwhile, so both sides are read again on every try.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preference("htmlviewer") == WindowPlacement::frameText(preview); }))
        << preference("htmlviewer").toStdString();
    // The text ends with width and height; a menu bar 22 high would give ",600,422".
    EXPECT_TRUE(preference("htmlviewer").endsWith(QStringLiteral(",600,%1").arg(400 + menuBar)));
    EXPECT_EQ(preview->htmlRender()->size(), QSize(600, 400));
    preview->resize(100, 100);
    EXPECT_EQ(preview->htmlRender()->size(), QSize(600, 400)) << "never smaller";
}

namespace {

// Places a window as a window manager does: after it is shown, at a place of its own choosing.
class PlacingWindowManager : public QObject {
public:
    // A filter on the application object sees the events of all widgets, so it reaches windows
    // that are built later inside the code under test.
    explicit PlacingWindowManager(QPoint place) : m_place(place) { qApp->installEventFilter(this); }
    ~PlacingWindowManager() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Child widgets get show events as well; only top-level windows are placed.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            // The zero timer puts the move after the show event has been handled. The guarded
            // pointer covers a window deleted before then, and with this object as context the
            // timer's call is dropped once the manager is gone.
            QTimer::singleShot(0, this, [window, this] {
                if (window)
                    window->move(m_place);
            });
        }
        // The event is passed on, so the window still does its own work on being shown.
        return QObject::eventFilter(watched, event);
    }

private:
    QPoint m_place;
};

} // namespace

// Both windows store where the window manager put them, then where the user moves them, and open there again.
TEST_F(PreviewWindows, FramesAreStoredWhereTheWindowManagerPlacedThemAndAfterEveryMove) {
    // The cheat sheet comes up visible from instance() alone, while the preview has to be shown
    // explicitly. Each open function hides that difference and returns a window that is on its way
    // to the screen.
    const struct {
        const char* key;
        std::function<QWidget*()> open;
    } windows[] = {
        {"markdowncheatsheet",
         [] {
             return static_cast<QWidget*>(wMarkdownCheatsheet::instance());
         }},
        {"htmlviewer",
         [] {
             wWebPreview* preview = wWebPreview::instance();
             preview->show();
             return static_cast<QWidget*>(preview);
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.key);
        // Both conditions are needed: the stored text could match the window at its previous place
        // before the move has taken effect.
        const auto storesFrameAt = [&](QWidget* window, QPoint place) {
            return QTest::qWaitFor(
                [&] { return window->pos() == place && preference(w.key) == WindowPlacement::frameText(window); });
        };
        QRect last;
        {
            // The manager lives only in this block. When the window is opened again nothing moves
            // it, so its place can come only from the stored frame.
            PlacingWindowManager manager(QPoint(150, 90));
            QPointer<QWidget> window = w.open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_TRUE(storesFrameAt(window, QPoint(150, 90))) << preference(w.key).toStdString();
            // A move alone, by the user.
            window->move(230, 170);
            EXPECT_TRUE(storesFrameAt(window, QPoint(230, 170))) << preference(w.key).toStdString();
            last = window->geometry();
            closeAndWait(window.data());
            // Proves that the window was destroyed, so the next open builds a new one and does not
            // hand back the old one with its place intact.
            ASSERT_TRUE(window.isNull());
        }
        QPointer<QWidget> again = w.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
        EXPECT_EQ(again->geometry(), last);
        EXPECT_EQ(preference(w.key), WindowPlacement::frameText(again));
        closeAndWait(again.data());
    }
}

TEST_F(PreviewWindows, PreviewRestoresItsFrameAndStoresMoves) {
    // The stored order is top, left, width, height, unlike QRect, which takes the left edge first:
    // "100,200,800,600" becomes QRect(200, 100, 800, 600).
    setPreference("htmlviewer", QStringLiteral("100,200,800,600"));
    wWebPreview* preview = wWebPreview::instance();
    EXPECT_EQ(preview->geometry(), QRect(200, 100, 800, 600));
    EXPECT_EQ(preference("htmlviewer"), QStringLiteral("100,200,800,600"));

    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    // Restoring and showing must leave the stored text as it was; otherwise a window could creep a
    // little with each opening.
    EXPECT_EQ(preference("htmlviewer"), QStringLiteral("100,200,800,600"));
    const auto storesCurrentFrame = [&] {
        return QTest::qWaitFor([&] { return preference("htmlviewer") == WindowPlacement::frameText(preview); }, 5000);
    };
    preview->move(preview->pos() + QPoint(60, 40));
    EXPECT_TRUE(storesCurrentFrame()) << preference("htmlviewer").toStdString();
    // Left 200 + 60 and top 100 + 40.
    EXPECT_EQ(preview->geometry().topLeft(), QPoint(260, 140));
    preview->resize(900, 650);
    EXPECT_TRUE(storesCurrentFrame()) << preference("htmlviewer").toStdString();
    const QRect last = preview->geometry();

    // Closing destroys it; the next request builds a new one where the old one was.
    EXPECT_TRUE(preview->_filecloseWindow_Action());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(wWebPreview::existingInstance(), nullptr);
    EXPECT_EQ(wWebPreview::instance()->geometry(), last);
}

TEST_F(PreviewWindows, DamagedOrOffScreenFramesStillGiveAUsableWindow) {
    // The smallest window: the page's minimum under the menu bar.
    const QSize minimum = [] {
        // A throwaway window to measure the menu bar on, since its height differs between styles.
        // It is gone before the first preview is built.
        QMainWindow probe;
        return QSize(600, 400 + MainMenuBar::instance()->attachTo(&probe)->sizeHint().height());
    }();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Damaged numbers are read as far as they go: in "5.9,7px,650.5,450" the top is 5, the left 7
    // and the width 650, while "x" and "y" count as 0. Oversized widths and heights stop at 32000,
    // and a frame off the screen moves to the top left corner of the usable area.
    const struct {
        const char* stored;
        QRect expected;
    } cases[] = {
        {"-9000,-9000,800,600", QRect(screen.topLeft(), QSize(800, 600))},
        {"10,20", QRect(QPoint(20, 10), minimum)}, // missing sizes fall to 0, then to the minimum size
        {"x,y,700,500", QRect(0, 0, 700, 500)},
        {"5.9,7px,650.5,450", QRect(7, 5, 650, 450)},
        {"99999999999,-99999999999,99999999999,99999999999", QRect(screen.topLeft(), QSize(32000, 32000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        setPreference("htmlviewer", QString::fromLatin1(c.stored));
        wWebPreview* preview = wWebPreview::instance();
        EXPECT_EQ(preview->geometry(), c.expected);
        // While a preview exists, instance() returns that one, so it has to be destroyed for the
        // next row's text to be read.
        closeAndWait(preview);
    }
}

TEST_F(PreviewWindows, PreviewShowsPagesAndPageFiles) {
    wWebPreview* preview = wWebPreview::instance();
    preview->show();
    QSignalSpy loads(engineView(preview->htmlRender()), &QWebEngineView::loadFinished);

    const QString releaseNotes = ResourceFolder::filePath(QStringLiteral("releasenotes.html"));
    // Checked first because loadPageFile() shows an empty page for a missing file and reports no
    // error.
    ASSERT_TRUE(QFile::exists(releaseNotes)) << releaseNotes.toStdString();
    preview->htmlRender()->loadPageFile(releaseNotes);
    ASSERT_TRUE(loads.wait(30000));
    EXPECT_TRUE(loads.takeFirst().value(0).toBool());
    EXPECT_EQ(preview->htmlRender()->currentPage(), fileBytes(releaseNotes));
    // The title comes from the engine, so it shows that the file was really parsed and not merely
    // remembered as bytes.
    EXPECT_FALSE(engineView(preview->htmlRender())->title().isEmpty());

    // A missing page file gives an empty page, not an error.
    preview->htmlRender()->loadPageFile(releaseNotes + QStringLiteral(".missing"));
    // Even the empty page goes through a load, which gives the test a signal to wait for.
    ASSERT_TRUE(loads.wait(30000));
    EXPECT_EQ(preview->htmlRender()->currentPage(), QByteArray());
}

TEST_F(PreviewWindows, CheatSheetFloatsShowsItsPageAndStoresMovesAndResizes) {
    wMarkdownCheatsheet* sheet = wMarkdownCheatsheet::instance();
    EXPECT_EQ(wMarkdownCheatsheet::instance(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Markdown Syntax Cheatsheet"));
    const QString page = ResourceFolder::filePath(QStringLiteral("VerbatixMarkdownCheatsheet.html"));
    // If the file were missing, both sides of the next comparison could be empty and agree.
    ASSERT_FALSE(fileBytes(page).isEmpty()) << page.toStdString();
    EXPECT_EQ(sheet->HTMLViewer1()->currentPage(), fileBytes(page));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    // Only the height changes, between 400 and 850.
    for (const auto& [asked, got] : {std::pair{QSize(900, 1000), QSize(700, 850)},
                                     {QSize(500, 300), QSize(700, 400)},
                                     {QSize(700, 620), QSize(700, 620)}}) {
        // 1000 is cut to 850, 300 is raised to 400, and the width comes out as 700 whatever was
        // asked. The last row fits and leaves the sheet at 700 by 620, the size the stored text is
        // checked for next.
        sheet->resize(asked);
        EXPECT_EQ(sheet->size(), got);
    }
    // Read without waiting, so the resize must have stored the frame before it returned.
    const QString stored = preference("markdowncheatsheet");
    EXPECT_TRUE(stored.endsWith(QLatin1String(",700,620"))) << stored.toStdString();

    sheet->move(sheet->x() + 40, sheet->y() + 30);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return preference("markdowncheatsheet") == WindowPlacement::frameText(sheet); }, 5000))
        << preference("markdowncheatsheet").toStdString();
    // The wait above compares with the sheet's current frame and would also succeed if the sheet
    // had not moved at all. Differing from the earlier text rules that out.
    EXPECT_NE(preference("markdowncheatsheet"), stored);
    sheet->resize(700, 500);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return preference("markdowncheatsheet") == WindowPlacement::frameText(sheet); }, 5000))
        << preference("markdowncheatsheet").toStdString();
    EXPECT_NE(preference("markdowncheatsheet"), stored);
    closeAndWait(sheet);
}

// What a user sees: a snippet with headers, emphasis, a link, a list, a table, a quote and an image, painted.
// With VERBATIX_SCREENSHOT set, the window is also saved there as a PNG.
TEST_F(PreviewWindows, RendersASnippet) {
    const QString snippet = QStringLiteral("# Release checklist\n"
                                           "Everything the **team** needs before _shipping_ the ~~beta~~ final build. "
                                           "See the [project page](https://example.org/verbatix) for the schedule.\n"
                                           "## Tasks\n"
                                           "- Freeze the feature branch\n"
                                           "- Run the full test suite\n"
                                           "- Write the release notes\n"
                                           "## Owners\n"
                                           "|Task|Owner|Due|\n"
                                           "|===|\n"
                                           "|Freeze|Ana|Monday|\n"
                                           "|Tests|Jon|Tuesday|\n"
                                           "|Notes|Mia|Wednesday|\n"
                                           "> Ship small, ship often.\n"
                                           "<img src=\"%1\" alt=\"Build times\" title=\"Build times\">")
                                .arg(chartImage());
    // 760 wide and 940 high, starting at the corner. The chart is the last thing in the snippet,
    // and only what fits into the window can be counted below.
    setPreference("htmlviewer", QStringLiteral("0,0,760,940"));
    wWebPreview* preview = wWebPreview::instance();
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    QSignalSpy loads(engineView(preview->htmlRender()), &QWebEngineView::loadFinished);
    preview->htmlRender()->setMarkdownNow(snippet);
    ASSERT_TRUE(loads.wait(30000));
    ASSERT_TRUE(loads.takeFirst().value(0).toBool());

    // The engine paints a moment after the load; wait until the chart shows.
    QImage shot;
    // Takes a new picture on each call and leaves it in shot, so the picture saved at the end is
    // the last one counted.
    const auto chartPixels = [&] {
        // In this format each pixel is one 32-bit value with full alpha, which can be compared
        // directly with the colour's rgb().
        shot = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x)
                count += line[x] == chartColour.rgb();
        }
        return count;
    };
    // The bars hold 9604 pixels at normal scale, so a little over half must be painted. Only exact
    // matches count, and blended edge pixels drop out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chartPixels() > 5000; }, 20000)) << chartPixels();
    if (const QString path = qEnvironmentVariable("VERBATIX_SCREENSHOT"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

// The menu items that reach the two windows: Help's two pages, Close Window, Expand and the editing commands.
TEST_F(PreviewWindows, MenuCommands) {
    App app;
    MenuCommands* commands = MenuCommands::instance();

    // Not while the library is locked behind a password prompt.
    {
        // The prompt's mere existence is enough; it is never shown. It ends with this block, and
        // the same command then has to succeed.
        wPasswordEntry prompt;
        EXPECT_FALSE(commands->dispatch(QStringLiteral("HelpNewInThisRelease")));
        EXPECT_EQ(wWebPreview::existingInstance(), nullptr);
    }
    ASSERT_TRUE(commands->dispatch(QStringLiteral("HelpNewInThisRelease")));
    wWebPreview* preview = wWebPreview::existingInstance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->htmlRender()->currentPage(),
              fileBytes(ResourceFolder::filePath(QStringLiteral("releasenotes.html"))));
    // loadFinished comes through the event loop, which the test has not run since the command, so
    // a spy made only now still catches it.
    QSignalSpy loads(engineView(preview->htmlRender()), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loads.wait(30000));

    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    // The editing commands act on what has the focus, so the window must be active and the page
    // focused before the items are refreshed and used.
    preview->htmlRender()->setFocus();
    commands->refresh();
    EXPECT_FALSE(MainMenuBar::instance()->item(QStringLiteral("EditExpand"))->isEnabled());

    // Emptied first so that text left from earlier cannot satisfy the check below.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(commands->dispatch(QStringLiteral("EditSelectAll")));
    EXPECT_TRUE(commands->dispatch(QStringLiteral("EditCopy")));
    // The engine copies in its own time, so the clipboard is polled. The phrase has to be in the
    // release notes page; rewording it there breaks this test.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text().contains(QLatin1String("Keeping it safe")); }, 10000));

    EXPECT_TRUE(commands->dispatch(QStringLiteral("FileCloseWindow")));
    // The close command leaves the deletion pending, and without this step the old window could
    // still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(wWebPreview::existingInstance(), nullptr);

    ASSERT_TRUE(commands->dispatch(QStringLiteral("markdown")));
    wMarkdownCheatsheet* sheet = wMarkdownCheatsheet::instance();
    EXPECT_TRUE(sheet->isVisible());
    // The fixture closes only the preview, so the sheet has to go here, while the library it
    // stores its frame in is still there.
    closeAndWait(sheet);
}
