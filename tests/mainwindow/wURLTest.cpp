/*
 * Drives the dialog with real key and mouse events against a local HTTP server and the
 * application's own snippet database. A typed address goes to the dialog's fetch, the fetched text
 * goes to the maker callback, and the callback stores it and reports success. That report decides
 * whether the dialog ends as accepted or rejected. The tests then compare three records: the
 * requests the server saw, the messages shown to the user, and the snippets found in the database.
 * The application has to be open before the callback runs, because it writes through
 * app->database.
 */
#include "mainwindow/wURL.h"

#include "LocalHttpServer.h"
#include "mainwindow/WebPageText.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "support/ModalDriver.h"
#include "ui/PictureCanvas.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct WebAddressDialog : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        openApp();
    }

    // What the main window does with a fetched page: a new snippet with that text and title, saved.
    wURL::SnippetMaker maker() {
        return [this](const QString& text, const QString& title) {
            // Counted before the refusal, so a test can tell "asked and refused" (made is 1) from
            // "never asked" (made is 0).
            ++made;
            if (refuseSnippets)
                return false;
            const QString id = app->database->newSnippet().first;
            // An empty id means no snippet could be created; the save is then skipped and the
            // dialog gets false.
            return !id.isEmpty() && app->database->saveSnippetForID(id, text, title, {}, {});
        };
    }

    std::unique_ptr<wURL> openDialog() {
        auto dialog = std::make_unique<wURL>(maker());
        dialog->show();
        // Key presses and clicks are sent only once the window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // Types the address, presses "Get" and waits for the dialog to close; answers whether it made a snippet.
    bool get(wURL& dialog, const QString& address) {
        QTest::keyClicks(dialog.tURL, address);
        QTest::mouseClick(dialog.pOK, Qt::LeftButton);
        // Twenty seconds is longer than the dialog's own limit of 10000 ms, so a fetch that times
        // out still closes the dialog within this wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000));
        return dialog.result() == QDialog::Accepted;
    }

    // Reads the database back as "title|text", so that one list comparison covers the number of
    // snippets, their titles and their contents.
    QStringList snippetTexts() {
        QStringList texts;
        for (const SnippetListEntry& entry : app->database->retrieveAllRecords())
            texts << app->database->titleForRowID(entry.first) + QLatin1Char('|') +
                         app->database->retrieveSnippetForID(entry.first).text;
        return texts;
    }

    LocalHttpServer server;
    int made = 0;
    bool refuseSnippets = false;
};

TEST_F(WebAddressDialog, LooksAsBuilt) {
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Snippet from URL"));
    EXPECT_EQ(dialog->size(), QSize(430, 146));
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("URL:"));
    EXPECT_EQ(dialog->tURL->placeholderText(), QStringLiteral("http://\u2026"));
    EXPECT_TRUE(dialog->tURL->text().isEmpty());
    EXPECT_EQ(dialog->focusWidget(), dialog->tURL);
    EXPECT_EQ(dialog->pOK->text(), QStringLiteral("Get"));
    EXPECT_TRUE(dialog->pOK->isDefault());
    EXPECT_EQ(dialog->bCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(dialog->ProgressBar1->isHidden());
    EXPECT_FALSE(dialog->Canvas1->backdrop().isNull());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->fetch()->timeoutMilliseconds(), 10000);
}

// The bytes \xe9 and \xe8 are é and è in ISO-8859-1 but are not valid UTF-8 where they stand, so
// the expected text appears only if the charset named in the page is used. Each escape ends at the
// next character that is no hex digit, here the blank and the "m".
TEST_F(WebAddressDialog, AModalGetMakesASavedSnippetOfThePageDecodedByItsCharset) {
    server.answer(QStringLiteral("/latin"),
                  LocalHttpServer::response(200, "<html><meta charset=\"ISO-8859-1\"><p>Caf\xe9 cr\xe8me</p></html>"));
    // Driven from inside the dialog's own modal loop, as the user would.
    ModalDriver modals;
    // Registered before run(), which does not return until the dialog has closed. Return in the
    // address field works as a press of "Get", the default button.
    modals.then([this](QWidget* modal) {
        auto* dialog = qobject_cast<wURL*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->tURL, server.address(QStringLiteral("/latin")));
        QTest::keyClick(dialog->tURL, Qt::Key_Return);
    });
    EXPECT_TRUE(wURL::run(nullptr, maker()));

    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/latin")});
    EXPECT_EQ(snippetTexts(),
              QStringList{QStringLiteral("New Snippet|<html><meta charset=\"ISO-8859-1\"><p>Café crème</p></html>")});
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(WebAddressDialog, AnErrorPageStillBecomesASnippet) {
    server.answer(QStringLiteral("/gone"), LocalHttpServer::response(404, "<h1>Not Found</h1>"));
    auto dialog = openDialog();
    EXPECT_TRUE(get(*dialog, server.url(QStringLiteral("/gone"))));
    EXPECT_EQ(snippetTexts(), QStringList{QStringLiteral("New Snippet|<h1>Not Found</h1>")});
}

TEST_F(WebAddressDialog, WhatCannotBeFetchedIsToldAndCreatesNothing) {
    server.answer(QStringLiteral("/tofile"), LocalHttpServer::response(302, {}, "Location: file:///etc/passwd\r\n"));
    // Announces 60000000 bytes but sends only a few, so the "too large" message has to come from
    // the announced length and not from counting what arrived.
    server.answer(QStringLiteral("/huge"), "HTTP/1.1 200 OK\r\nContent-Length: 60000000\r\nConnection: close\r\n\r\n"
                                           "the first bytes of far too much");
    const struct {
        QString typed;
        QString message;
    } cases[] = {
        {QStringLiteral("file:///etc/passwd"), WebPageText::unreachableMessage(QNetworkReply::ProtocolUnknownError)},
        {QStringLiteral("ftp://%1/x").arg(server.address({})),
         WebPageText::unreachableMessage(QNetworkReply::ProtocolUnknownError)},
        {QString(), WebPageText::unreachableMessage(QNetworkReply::HostNotFoundError)},
        {QStringLiteral("https:///etc/passwd"), WebPageText::unreachableMessage(QNetworkReply::HostNotFoundError)},
        {server.address(QStringLiteral("/tofile")),
         WebPageText::unreachableMessage(QNetworkReply::ProtocolUnknownError)},
        {server.address(QStringLiteral("/huge")), WebPageText::tooLargeMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.messages.clear();
        auto dialog = openDialog();
        EXPECT_FALSE(get(*dialog, c.typed));
        EXPECT_EQ(messages.messages, QStringList{c.message});
    }
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(snippetTexts().isEmpty());
    // Only the two addresses on the local server were asked for; the redirect was not followed.
    EXPECT_EQ(server.requests, (QStringList{QStringLiteral("/tofile"), QStringLiteral("/huge")}));
}

TEST_F(WebAddressDialog, ASilentServerEndsInTheTimeOutMessage) {
    auto dialog = openDialog();
    // Set before "Get" is pressed. No answer is registered for "/silent", so the fetch can end
    // only by this shortened limit.
    dialog->fetch()->setTimeoutMilliseconds(300);
    EXPECT_FALSE(get(*dialog, server.address(QStringLiteral("/silent"))));
    EXPECT_EQ(messages.messages, QStringList{WebPageText::unreachableMessage(QNetworkReply::TimeoutError)});
    EXPECT_TRUE(snippetTexts().isEmpty());
}

TEST_F(WebAddressDialog, CancelEscapeOrClosingDuringAFetchAbandonItAndCreateNothing) {
    const std::pair<const char*, std::function<void(wURL&)>> ways[] = {
        {"Cancel",
         [](wURL& d) {
             QTest::mouseClick(d.bCancel, Qt::LeftButton);
         }},
        {"Escape",
         [](wURL& d) {
             QTest::keyClick(&d, Qt::Key_Escape);
         }},
        {"close",
         [](wURL& d) {
             d.close();
         }},
    };
    // The server's counters run on through all three rounds, so each round compares them with the
    // number of fetches started so far.
    int fetches = 0;
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        auto dialog = openDialog();
        QTest::keyClicks(dialog->tURL, server.address(QStringLiteral("/slow")));
        QTest::mouseClick(dialog->pOK, Qt::LeftButton);
        ++fetches;
        // Waiting for the request to arrive makes sure that the dialog is ended in the middle of a
        // fetch and not before it began.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == fetches; }, 10000))
            << server.requests.size() << " requests";

        // While it waits: the bar instead of the field, and "Get" cannot start a second fetch.
        EXPECT_TRUE(dialog->ProgressBar1->isVisible());
        EXPECT_FALSE(dialog->tURL->isVisible());
        EXPECT_FALSE(dialog->Label1->isVisible());
        EXPECT_FALSE(dialog->pOK->isEnabled());
        dialog->pOK->click();
        QTest::keyClick(dialog.get(), Qt::Key_Return);

        end(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog->fetch()->isRunning());
        // Hiding the dialog is not enough: the server must also see the connection closed from the
        // other side, once per round.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.droppedByClient == fetches; }, 10000))
            << server.droppedByClient << " cut off";
    }
    // Leaves time for a late request or a late result to show up before the counts are checked for
    // the last time.
    QTest::qWait(100);
    EXPECT_EQ(server.requests.size(), fetches);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(WebAddressDialog, ClosesWithoutASnippetWhenTheMainWindowCouldNotMakeOne) {
    server.answer(QStringLiteral("/page"), LocalHttpServer::response(200, "text"));
    refuseSnippets = true;
    auto dialog = openDialog();
    EXPECT_FALSE(get(*dialog, server.address(QStringLiteral("/page"))));
    // Exactly one call: after a refusal the dialog closes and does not ask the maker again.
    EXPECT_EQ(made, 1);
    // Telling the user is the maker's part; the dialog adds nothing of its own.
    EXPECT_TRUE(messages.messages.isEmpty());
}

} // namespace
