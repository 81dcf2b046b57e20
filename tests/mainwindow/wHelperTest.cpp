#include "mainwindow/wHelper.h"

#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "ui/MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct SingleSnippetWindow : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        openApp();
    }

    QString addSnippet(const QString& title, const QString& text) {
        const QString id = app->database->newSnippet().first;
        EXPECT_TRUE(app->database->saveSnippetForID(id, text, title, {}, {}));
        return id;
    }

    // The entries after the Window menu's own items: caption and the id they carry.
    static QStringList windowEntries() {
        QStringList entries;
        for (const QAction* action : MainMenuBar::instance()->menu(QStringLiteral("WindowMenu"))->actions()) {
            if (action->parent() && qobject_cast<wHelper*>(action->parent()))
                entries << action->text() + QLatin1Char('#') + action->data().toString();
        }
        return entries;
    }
};

TEST_F(SingleSnippetWindow, ShowsTheStoredTextReadOnlyAndOpensOncePerSnippet) {
    const QString id = addSnippet(QStringLiteral("Notes"), QStringLiteral("first line\nsecond line"));

    QPointer<wHelper> window = wHelper::openSnippet(id, QStringLiteral("Notes"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(window->id, id);
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(windowEntries(), QStringList{QStringLiteral("Notes#") + id});

    // Typing changes nothing, and the window does not shrink below its built size.
    window->activateWindow();
    QTest::keyClicks(window->tSnippet, QStringLiteral("xyz"));
    QTest::keyClick(window->tSnippet, Qt::Key_Backspace);
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first line\nsecond line"));
    // The text gets the built size under the menu bar, and never less.
    EXPECT_EQ(window->tSnippet->size(), QSize(378, 400));
    window->resize(100, 100);
    EXPECT_EQ(window->tSnippet->size(), QSize(378, 400));

    // The same snippet again: the same window, its text as it was when opened, no second entry.
    ASSERT_TRUE(app->database->saveSnippetForID(id, QStringLiteral("changed"), QStringLiteral("Renamed"), {}, {}));
    EXPECT_EQ(wHelper::openSnippet(id, QStringLiteral("Renamed")), window.data());
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(windowEntries().size(), 1);

    // Closed, it is gone with its entry, and the next opening reads the snippet afresh.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_TRUE(windowEntries().isEmpty());
    wHelper* again = wHelper::openSnippet(id, QStringLiteral("Renamed"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tSnippet->toPlainText(), QStringLiteral("changed"));
}

TEST_F(SingleSnippetWindow, EachWindowTakesAwayOnlyItsOwnEntryWhenTitlesAreTheSame) {
    const QString a = addSnippet(QStringLiteral("Same & Title"), QStringLiteral("text a"));
    const QString b = addSnippet(QStringLiteral("Same & Title"), QStringLiteral("text b"));
    const QString c = addSnippet(QStringLiteral("Other"), QStringLiteral("text c"));
    QPointer<wHelper> first = wHelper::openSnippet(a, QStringLiteral("Same & Title"));
    QPointer<wHelper> second = wHelper::openSnippet(b, QStringLiteral("Same & Title"));
    QPointer<wHelper> third = wHelper::openSnippet(c, QStringLiteral("Other"));
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(first, second);
    // "&" is shown as it is, not taken as a shortcut mark.
    EXPECT_EQ(windowEntries(), (QStringList{QStringLiteral("Same && Title#") + a, QStringLiteral("Same && Title#") + b,
                                            QStringLiteral("Other#") + c}));

    // Choosing an entry brings its own window to the front, even with another window of that title open.
    second->windowMenuEntry()->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(second));
    first->windowMenuEntry()->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(first));

    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windowEntries(), (QStringList{QStringLiteral("Same && Title#") + a, QStringLiteral("Other#") + c}));
    EXPECT_EQ(first->windowMenuEntry()->data().toString(), a);

    first->close();
    third->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowEntries().isEmpty());
    // The menu's own items stay.
    EXPECT_NE(MainMenuBar::instance()->item(QStringLiteral("WindowMainWindow")), nullptr);
    EXPECT_TRUE(MainMenuBar::instance()
                    ->menu(QStringLiteral("WindowMenu"))
                    ->actions()
                    .contains(MainMenuBar::instance()->item(QStringLiteral("WindowMainWindow"))));
}

} // namespace
