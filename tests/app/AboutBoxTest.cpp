/*
 * Drives the about box and its credits window with mouse and key events. The fixture opens the box
 * before each test, then closes it and delivers its deferred deletion, so the next test starts
 * without it. The credits window is modal, so each test that opens it first queues a ModalDriver
 * step, which inspects and closes the window while the click that opened it is still running.
 * UrlCatcher records the links that would otherwise go to the desktop.
 */
#include "app/ProgramIdentity.h"
#include "app/QuoteCycle.h"
#include "app/wAboutBox.h"
#include "app/wCredits.h"
#include "support/ModalDriver.h"
#include "support/QtPrinters.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives http and https addresses in place of the desktop's handler for as long as it lives; the
// destructor gives both schemes back, so later tests are not affected.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;

public slots:
    // Qt finds this by the name passed to setUrlHandler(), so it must stay a slot that takes one
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

struct AboutBox : ::testing::Test {
    void SetUp() override {
        box = wAboutBox::instance();
        // A failure here makes the test framework skip the test body, which relies on a visible
        // box.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    }
    void TearDown() override {
        if (box)
            box->close();
        // No event loop runs between tests, so a deletion scheduled by closing the box has to be
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

    // Becomes null by itself when the box is deleted. The tests therefore accept either a null
    // pointer or a hidden window as closed, and check the pointer before using it.
    QPointer<wAboutBox> box;
};

TEST_F(AboutBox, ShowsTheProductAndAQuotationAtOnce) {
    EXPECT_EQ(box->size(), QSize(600, 271));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->lAppName->text(), QStringLiteral("Verbatix"));
    EXPECT_EQ(box->lAppVersion->text(), versionText(VERBATIX_VERSION_MAJOR, VERBATIX_VERSION_MINOR,
                                                    VERBATIX_VERSION_BUG, VERBATIX_VERSION_NONRELEASE));
    EXPECT_EQ(box->lLema->text(), wAboutBox::tagline());
    EXPECT_EQ(box->lCopyRight->text(), wAboutBox::copyrightLine());
    EXPECT_TRUE(box->lQuote->text().startsWith(QLatin1Char('"')));
    // The closing quotation mark is followed by a line break.
    EXPECT_TRUE(box->lQuote->text().contains(QStringLiteral("\"\n")));
    EXPECT_EQ(wAboutBox::instance(), box.data()) << "one box at a time";
}

TEST_F(AboutBox, EachClickShowsTheNextQuotationOfTheCycle) {
    // The built-in list separates its entries with "###", so the number of pieces is the number of
    // quotations.
    const qsizetype entries = QuoteCycle::builtInList().split(QStringLiteral("###")).size();
    QSet<QString> shown{box->lQuote->text()};
    // Starts at 1 because one quotation already shows: with 5 entries, 4 clicks complete the
    // cycle. A quotation that came twice would leave the set smaller than the number of entries.
    for (qsizetype i = 1; i < entries; ++i) {
        click(box->lQuote);
        shown.insert(box->lQuote->text());
    }
    EXPECT_EQ(shown.size(), entries);
    // One click past the end must bring back a quotation already seen, though not necessarily the
    // first one.
    click(box->lQuote);
    EXPECT_TRUE(shown.contains(box->lQuote->text())) << "a new cycle of the same quotations";
}

TEST_F(AboutBox, EscapeClosesItOtherKeysDoNot) {
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box && box->isVisible());
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBox, OkAndReturnClose) {
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(!box || !box->isVisible());
    // Return has closed the first box, so the button needs an open one to be tried on.
    box = wAboutBox::instance();
    box->PushButton1->click();
    EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBox, CreditsLinkUnderlinesOnHoverAndOpensTheCreditsWindow) {
    // The events go straight to the label, so the result does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(box->Label1, &enter);
    EXPECT_TRUE(box->Label1->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box->Label1, &leave);
    EXPECT_FALSE(box->Label1->font().underline());

    UrlCatcher urls;
    bool sawCredits = false;
    ModalDriver modals;
    // Has to be queued before the click on Label1 below, since that click returns only once the
    // credits window has closed.
    modals.then([&](QWidget* modal) {
        auto* credits = qobject_cast<wCredits*>(modal);
        sawCredits = credits != nullptr;
        if (!credits)
            return;
        EXPECT_EQ(credits->size(), QSize(358, 131));
        EXPECT_EQ(credits->Label2->text(), wCredits::shortWebAddress());
        EXPECT_TRUE(credits->Label1->text().endsWith(QStringLiteral("from ")));
        // The link opens the page and leaves the window open; Escape does nothing.
        QTest::mouseClick(credits->Label2, Qt::LeftButton, {}, QPoint(3, 3));
        // The second click shows that the first left the window open and the link working; this is
        // why two equal addresses are expected at the end.
        QTest::mouseClick(credits->Label2, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(credits, Qt::Key_Escape);
        EXPECT_TRUE(credits->isVisible());
        // Ends the modal window; without it the click that opened the credits would not return.
        QTest::keyClick(credits, Qt::Key_Return);
    });
    QTest::mouseClick(box->Label1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(sawCredits);
    EXPECT_EQ(urls.opened, QList<QUrl>({QUrl(wCredits::webAddress()), QUrl(wCredits::webAddress())}));
    EXPECT_TRUE(box && box->isVisible()) << "the about box stays open behind the credits";
    // The short form shown is the host and a slash, without the scheme or the rest of the path.
    EXPECT_EQ(wCredits::shortWebAddress(), QUrl(wCredits::webAddress()).host() + QLatin1Char('/'));
}

// Window lists and task bars show the titles: each window names itself, and the program is named once.
TEST_F(AboutBox, TheWindowsAreNamedOnce) {
    ProgramIdentity::apply();
    EXPECT_EQ(QGuiApplication::applicationName(), QStringLiteral("Verbatix"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(VERBATIX_IDENTIFIER));
    // Qt adds a display name that was set to every title it hands the window system; without one set,
    // the display name is only the application name, whatever that is.
    QGuiApplication::setApplicationName(QStringLiteral("Renamed"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Renamed"));
    // Puts the real name back, so the made-up one does not reach the checks below or later tests
    // in the same process.
    ProgramIdentity::apply();

    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Verbatix"));
    ModalDriver modals;
    QString creditsTitle;
    modals.then([&](QWidget* modal) {
        creditsTitle = modal->windowTitle();
        // Ends the dialog directly, as this test is about titles and not about the keys that close
        // it.
        if (auto* credits = qobject_cast<wCredits*>(modal))
            credits->done(QDialog::Accepted);
    });
    QTest::mouseClick(box->Label1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(creditsTitle, QStringLiteral("Credits"));
}

TEST_F(AboutBox, ReopeningStartsAFreshBox) {
    box->close();
    // Delivers the deletion so that the old box is really gone before instance() is asked for
    // another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(wAboutBox::instanceIfOpen(), nullptr);
    box = wAboutBox::instance();
    EXPECT_NE(box.data(), nullptr);
    EXPECT_TRUE(box->isVisible());
}

} // namespace

#include "AboutBoxTest.moc"
