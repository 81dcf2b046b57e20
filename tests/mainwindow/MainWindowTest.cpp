/*
 * Checks the main window from outside: which controls it has and how they start, which frame and
 * view settings it reads and stores, and what closing it does to the rest of the program. A test
 * starts the program, builds the window, acts on it by menu command, mouse or window call, and
 * compares the widgets with the preferences in the library. Those preferences are the shared
 * state: the window takes them up when it is built and writes them back as it changes, so a value
 * meant for opening has to be stored before the first mainWindow::instance() call.
 */
#include "mainwindow/mainWindow.h"

#include "app/App.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "tags/SearchFilterBar.h"
#include "tags/TagColumn.h"
#include "tags/TagsEntriesListBox.h"
#include "ui/ArrowButton.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/Pictures.h"
#include "ui/WindowGeometry.h"
#include "ui/closeButton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Adds the opening steps and a few short readers to the program fixture. A test that needs a
// second window in the same run calls stopApp() first and then open() again.
struct MainWindow : AppFixture {
    // Starts the program with these preferences already in the library.
    mainWindow* open(const std::vector<std::pair<const char*, const char*>>& preferences = {}) {
        // The order matters: the database exists only after openApp(), and mainWindow::instance()
        // builds the window from what the database holds at that moment.
        openApp();
        for (const auto& [key, value] : preferences)
            EXPECT_TRUE(app->database->setPreferenceFor(QString::fromLatin1(key), QString::fromLatin1(value))) << key;
        mainWindow* window = mainWindow::instance();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // Brings the menu captions and states up to date at once, so a test can read them without
        // opening a menu.
        MenuCommands::instance()->refresh();
        return window;
    }
    QString preference(const char* key) { return app->database->getPreferenceFor(QString::fromLatin1(key)); }
    QString caption(const char* item) { return MainMenuBar::instance()->item(QString::fromLatin1(item))->text(); }
    // Writes the frame in the stored order, which is top, left, width, height. QRect(200, 100,
    // 900, 500), with x first, becomes "100,200,900,500".
    static QString frameText(const QWidget* window) {
        const QRect g = window->geometry();
        return WindowGeometry{g.y(), g.x(), g.width(), g.height()}.toText();
    }
};

// Looks the control up by object name and compares it with the member. A control that was never
// named, or a second one of the same type and name found first, fails here even though the member
// itself is fine.
template <typename Control> void expectControl(mainWindow* window, Control* member, const char* name) {
    auto* found = window->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    EXPECT_EQ(found, member) << name;
}

// Separators have no text of their own, so they are written as "-" and their places in the menu
// are checked together with the items.
QStringList items(const QComboBox* menu) {
    QStringList texts;
    for (int i = 0; i < menu->count(); ++i)
        texts << (menu->itemText(i).isEmpty() ? QStringLiteral("-") : menu->itemText(i));
    return texts;
}

TEST_F(MainWindow, EveryControlIsThereUnderItsName) {
    mainWindow* w = open();
    expectControl(w, w->lEntries, "lEntries");
    expectControl(w, w->lTagEntries, "lTagEntries");
    expectControl(w, w->tTagEntry, "tTagEntry");
    expectControl(w, w->VerbatixToolBar, "VerbatixToolBar");
    expectControl(w, w->bAddTag, "bAddTag");
    expectControl(w, w->bDeleteTag, "bDeleteTag");
    expectControl(w, w->rFilter, "rFilter");
    expectControl(w, w->bSearch, "bSearch");
    expectControl(w, w->tSearch, "tSearch");
    expectControl(w, w->Label1, "Label1");
    expectControl(w, w->pmFilterMode, "pmFilterMode");
    expectControl(w, w->pmFilterDate, "pmFilterDate");
    expectControl(w, w->Label2, "Label2");
    expectControl(w, w->pmOrderBy, "pmOrderBy");
    expectControl(w, w->Label3, "Label3");
    expectControl(w, w->orderDirection, "orderDirection");
    expectControl(w, w->closeButtonClean, "closeButtonClean");
    // The clear button has to be wired to the search field; being present under its name does not
    // prove that.
    EXPECT_EQ(w->closeButtonClean->cleanControl, w->tSearch) << "the clear button empties the search field";
    expectControl(w, w->tagColumn, "tagColumn");
    expectControl(w, w->ppEditors, "ppEditors");
    expectControl(w, w->tSnippet, "tSnippet");
    expectControl(w, w->htmlPreview, "htmlPreview");
    expectControl(w, w->rPageSelector, "rPageSelector");
    expectControl(w, w->psPreview, "psPreview");
    expectControl(w, w->psEdit, "psEdit");

    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Verbatix"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(850, 364));
    // The minimum height is lower than the built one, 300 against 364, while the width is 850 in
    // both, so the window can be made lower than it opens but not narrower.
    EXPECT_EQ(w->centralWidget()->minimumSize(), QSize(850, 300));
    EXPECT_EQ(w->menuBar()->actions().first(), MainMenuBar::instance()->item(QStringLiteral("FileMenu")));

    // Built state.
    EXPECT_FALSE(w->rFilter->isVisible());
    EXPECT_FALSE(w->closeButtonClean->isVisible());
    EXPECT_FALSE(w->tTagEntry->isEnabled());
    EXPECT_TRUE(w->lTagEntries->isVisible());
    EXPECT_EQ(w->lTagEntries->headerItem()->text(0), QStringLiteral("Tags"));
    EXPECT_EQ(w->ppEditors->currentIndex(), 0);
    // The editor may sit inside a container on page 0, hence the ancestor test, whereas the
    // preview is page 1 itself.
    EXPECT_EQ(w->ppEditors->widget(0)->isAncestorOf(w->tSnippet), true);
    EXPECT_EQ(w->ppEditors->widget(1), w->htmlPreview);
    EXPECT_FALSE(w->htmlPreview->hasView()) << "no web engine until a page is shown";
    EXPECT_EQ(w->bAddTag->text(), QStringLiteral("+"));
    EXPECT_EQ(w->bDeleteTag->text(), QStringLiteral("-"));
    EXPECT_EQ(w->bSearch->text(), QStringLiteral("Filter"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Filter By:"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Order By:"));
    EXPECT_EQ(w->Label3->text(), QStringLiteral("Modified:"));
    EXPECT_EQ(items(w->pmFilterMode), QStringList({"All", "-", "Title", "Text", "Tag"}));
    EXPECT_EQ(items(w->pmFilterDate), QStringList({"Any Date", "-", "Today", "Yesterday", "Last Week", "Last Month",
                                                   "Last Year", "-", "Select Period\u2026"}));
    EXPECT_EQ(items(w->pmOrderBy), QStringList({"Creation Date", "Modification Date", "Title"}));
    for (const QComboBox* menu : {w->pmFilterMode, w->pmFilterDate, w->pmOrderBy})
        EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_FALSE(w->orderDirection->currentState) << "ascending";
    EXPECT_EQ(w->lEntries->width(), 204);
    EXPECT_EQ(w->rPageSelector->height(), 20);
    EXPECT_EQ(w->psEdit->size(), QSize(18, 18));
    // A second call has to hand back the window already open and not build another.
    EXPECT_EQ(mainWindow::instance(), w) << "one main window";
}

TEST_F(MainWindow, FirstOpenStoresItsFrameAndViewDefaults) {
    // Uses openApp() and not open(), because open() would build the window before the empty
    // preference could be seen.
    openApp();
    EXPECT_EQ(preference("mainWindow"), QString()) << "a new library has no frame yet";
    mainWindow* w = mainWindow::instance();
    EXPECT_EQ(preference("filter"), QStringLiteral("0"));
    EXPECT_EQ(preference("tags"), QStringLiteral("1"));
    // Where it is once shown and placed.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The geometry is read again on each pass, since the window system may still move the
        // window after it is shown; the test waits until the stored text and the real frame agree.
        const QRect frame = w->geometry();
        return preference("mainWindow") ==
               WindowGeometry{frame.top(), frame.left(), frame.width(), frame.height()}.toText();
    })) << preference("mainWindow").toStdString();
    EXPECT_EQ(caption("ViewShowFilter"), QStringLiteral("Show Filter"));
    EXPECT_EQ(caption("ViewTags"), QStringLiteral("Hide Tags"));
}

TEST_F(MainWindow, ARememberedFrameIsAppliedAndLeftAsItWas) {
    mainWindow* w = open({{"mainWindow", "100,200,900,500"}});
    EXPECT_EQ(w->geometry(), QRect(200, 100, 900, 500));
    // Gives a delayed write time to happen. Comparing at once would pass even if the window
    // rewrote its frame a moment after opening.
    QTest::qWait(400);
    EXPECT_EQ(preference("mainWindow"), QStringLiteral("100,200,900,500"));
}

TEST_F(MainWindow, APartOrOffScreenFrameStillGivesAUsableWindow) {
    // Only top and left are stored here, so the position is taken from the text and the size has
    // to come from the built window.
    mainWindow* partial = open({{"mainWindow", "100,200"}});
    EXPECT_EQ(partial->geometry().topLeft(), QPoint(200, 100));
    EXPECT_EQ(partial->centralWidget()->size(), QSize(850, 364)) << "the built size, not a collapsed window";
    // Ends the first program, so that the next open() builds a new window from the new frame and
    // does not return the partial one.
    stopApp();

    // Top 20000 and left 30000 lie far outside the screens. The window has to be brought back onto
    // one of them with its remembered size unchanged.
    mainWindow* away = open({{"mainWindow", "20000,30000,900,500"}});
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(away->geometry());
    EXPECT_TRUE(onScreen);
    EXPECT_EQ(away->size(), QSize(900, 500));
}

TEST_F(MainWindow, ViewPreferencesDecideFilterBarAndTagColumn) {
    // The two stored columns hold what the preferences read after opening. "yes" shows the bar and
    // is rewritten as "1", while "anything" shows the tags and stays as it is. Empty values give
    // the defaults, bar hidden and tags shown, and are stored as "0" and "1".
    const struct {
        const char* filter;
        const char* tags;
        bool barShown;
        bool tagsShown;
        const char* filterStored;
        const char* tagsStored;
    } cases[] = {
        {"1", "1", true, true, "1", "1"},
        {"0", "0", false, false, "0", "0"},
        {"yes", "anything", true, true, "1", "anything"},
        {"", "", false, true, "0", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + "/" + c.tags);
        // Both values are passed even when empty, so the last case tests an empty stored value and
        // not a missing one.
        mainWindow* w = open({{"filter", c.filter}, {"tags", c.tags}});
        EXPECT_EQ(w->rFilter->isVisible(), c.barShown);
        EXPECT_EQ(caption("ViewShowFilter"),
                  c.barShown ? QStringLiteral("Hide Filter") : QStringLiteral("Show Filter"));
        EXPECT_EQ(w->lTagEntries->isVisible(), c.tagsShown);
        EXPECT_EQ(w->bAddTag->isVisible(), c.tagsShown);
        EXPECT_EQ(caption("ViewTags"), c.tagsShown ? QStringLiteral("Hide Tags") : QStringLiteral("Show Tags"));
        // The lists and the pages sit under the bar when it shows; the pages take the tag column's place.
        const int top = c.barShown ? w->rFilter->height() : 0;
        EXPECT_EQ(w->lEntries->y(), top);
        // 204 is the width of the snippet list. With the tag column shown the pages start at 370,
        // which leaves 166 for the column and what surrounds it.
        EXPECT_EQ(w->ppEditors->mapTo(w->centralWidget(), QPoint(0, 0)), QPoint(c.tagsShown ? 370 : 204, top));
        EXPECT_EQ(preference("filter"), QString::fromLatin1(c.filterStored));
        EXPECT_EQ(preference("tags"), QString::fromLatin1(c.tagsStored));
        // Inside the loop, so the next case opens a window that has read its own two values.
        stopApp();
    }
}

TEST_F(MainWindow, ViewCommandsToggleBarColumnToolbarAndPages) {
    mainWindow* w = open();
    // The caption names what the next trigger will do, so it reads "Hide Filter" while the bar is
    // shown. Triggering twice checks both directions and leaves the window as it was for the
    // checks that follow.
    QAction* filter = MainMenuBar::instance()->item(QStringLiteral("ViewShowFilter"));
    filter->trigger();
    EXPECT_TRUE(w->rFilter->isVisible());
    EXPECT_EQ(filter->text(), QStringLiteral("Hide Filter"));
    EXPECT_EQ(preference("filter"), QStringLiteral("1"));
    filter->trigger();
    EXPECT_FALSE(w->rFilter->isVisible());
    EXPECT_EQ(preference("filter"), QStringLiteral("0"));

    QAction* tags = MainMenuBar::instance()->item(QStringLiteral("ViewTags"));
    tags->trigger();
    EXPECT_FALSE(w->lTagEntries->isVisible());
    EXPECT_EQ(tags->text(), QStringLiteral("Show Tags"));
    EXPECT_EQ(preference("tags"), QStringLiteral("0"));
    tags->trigger();
    EXPECT_TRUE(w->lTagEntries->isVisible());
    EXPECT_EQ(preference("tags"), QStringLiteral("1"));

    QAction* toolbar = MainMenuBar::instance()->item(QStringLiteral("ViewHideToolbar"));
    toolbar->trigger();
    EXPECT_FALSE(w->VerbatixToolBar->isVisible());
    EXPECT_EQ(toolbar->text(), QStringLiteral("Show Toolbar"));
    toolbar->trigger();
    EXPECT_TRUE(w->VerbatixToolBar->isVisible());
    EXPECT_EQ(toolbar->text(), QStringLiteral("Hide Toolbar"));

    MainMenuBar::instance()->item(QStringLiteral("ViewPreviewMode"))->trigger();
    EXPECT_EQ(w->ppEditors->currentIndex(), 1);
    MainMenuBar::instance()->item(QStringLiteral("ViewEditionMode"))->trigger();
    EXPECT_EQ(w->ppEditors->currentIndex(), 0);
}

TEST_F(MainWindow, MovingOrResizingAfterOpeningRewritesTheFrame) {
    mainWindow* w = open({{"mainWindow", "100,200,900,500"}});
    // The expected text comes from the window's own frame and not from the numbers asked for,
    // because the window system may place it a little differently.
    w->move(w->x() + 40, w->y() + 30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preference("mainWindow") == frameText(w); }))
        << preference("mainWindow").toStdString() << " stored, " << frameText(w).toStdString() << " shown";
    // A move has to leave the stored width alone; the resize below then changes the size.
    EXPECT_EQ(WindowGeometry::fromText(preference("mainWindow")).width, 900);
    w->resize(1000, 520);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preference("mainWindow") == frameText(w); }))
        << preference("mainWindow").toStdString() << " stored, " << frameText(w).toStdString() << " shown";
    EXPECT_EQ(WindowGeometry::fromText(preference("mainWindow")).height, 520);
}

TEST_F(MainWindow, PageButtonsSwitchThePages) {
    mainWindow* w = open();
    // Counts the presses the button reports, which the page index cannot show when the page stays
    // the same.
    QSignalSpy previewAction(w->psPreview, &PageSelectorButton::Action);
    QTest::mouseClick(w->psPreview, Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(w->ppEditors->currentIndex(), 1);
    // Copies of one pixmap share a cache key, so equal keys mean the button shows that very
    // picture, without comparing pixels.
    EXPECT_EQ(w->psPreview->backdrop().cacheKey(), Pictures::PreviewSelected().cacheKey());
    EXPECT_EQ(w->psEdit->backdrop().cacheKey(), Pictures::Edit().cacheKey());
    // The second press must not switch back: the button selects its page and does not toggle it.
    QTest::mouseClick(w->psPreview, Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(previewAction.count(), 2) << "a press on the selected button selects it again";
    EXPECT_EQ(w->ppEditors->currentIndex(), 1);

    QTest::mouseClick(w->psEdit, Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(w->ppEditors->currentIndex(), 0);
    EXPECT_EQ(w->psEdit->backdrop().cacheKey(), Pictures::EditSelected().cacheKey());
    EXPECT_EQ(w->psPreview->backdrop().cacheKey(), Pictures::Preview().cacheKey());
}

TEST_F(MainWindow, ClosingClosesEveryOtherWindowAndQuits) {
    mainWindow* w = open();
    // QPointer turns null when its widget is deleted, so it tells a deleted window from one that
    // was only hidden.
    QPointer<QWidget> shell = new QWidget;
    QPointer<QWidget> helper = new QWidget;
    for (QWidget* other : {shell.data(), helper.data()}) {
        // Without this attribute close() would just hide the widget and the pointers below would
        // stay set.
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
    }
    w->close();
    // Deletion on close is deferred to the event loop, which is not running here, so the waiting
    // deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell.isNull());
    EXPECT_TRUE(helper.isNull());
    EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(MainWindow, ClosingForTheIdleLockDoesNotQuit) {
    mainWindow* w = open();
    // Has to be set before close(), which reads it to tell a lock from the user leaving the
    // program.
    app->closingForLock = true;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
    EXPECT_EQ(quitRequests, 0);
    // Cleared so that later closing in this test is ordinary closing again.
    app->closingForLock = false;

    // The next request builds a fresh window from the stored preferences.
    app->database->setPreferenceFor(QStringLiteral("filter"), QStringLiteral("1"));
    // The old window is gone, so this call builds a new one, and the bar it shows proves that it
    // read the preference stored after the closing.
    mainWindow* fresh = mainWindow::instance();
    EXPECT_TRUE(fresh->rFilter->isVisible());
}

TEST_F(MainWindow, ActivationRedrawsTheChangedMarkOnlyWithUnsavedChanges) {
    mainWindow* w = open();
    QWidget other;
    // The other window has to become active first. Activating a window that is already active
    // brings no activation event, and nothing would be redrawn.
    const auto activateAgain = [&] {
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    };
    activateAgain();
    // The first round is the control: activation alone must leave the plain icon, so the changed
    // icon in the second round is due to the unsaved contents.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), Pictures::VerbatixA1024().cacheKey());
    w->setContentsChanged(true);
    activateAgain();
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), Pictures::VerbatixB1024().cacheKey());
}

} // namespace
