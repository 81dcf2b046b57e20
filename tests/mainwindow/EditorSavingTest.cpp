#include "SnippetWindowFixture.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wWebPreview.h"
#include "platform/RecordSet.h"
#include "store/SnippetsDatabase.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "ui/MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using EditorSaving = SnippetWindow;

const QList<Seed> twoSnippets = {
    {"First", "first text", "14", {"tag1"}},
    {"Second", "second text", "", {}},
};

QString modificationDate(SnippetsDatabase& library, const QString& id) {
    const auto rows = library.sqlSelect(QStringLiteral("select modificationdate from snippets where rowid = ") + id);
    return rows && !rows->eof() ? rows->stringValue(0) : QString();
}

TEST_F(EditorSaving, TypingMarksTheWindowChangedAndSaveStoresEverythingAndClearsTheMark) {
    open(twoSnippets);
    EXPECT_FALSE(choose(QStringLiteral("FileSave"))) << "nothing to save";
    typeInEditor(QStringLiteral(" \"quoted\""));
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Verbatix*"));
    EXPECT_TRUE(iconShowsChanges());

    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    const SnippetContent content = stored(ids[0]);
    EXPECT_EQ(content.text, QStringLiteral("first text \"quoted\"")) << "straight quotes stay straight";
    EXPECT_EQ(content.styledText, QStringLiteral("14"));
    EXPECT_EQ(content.tags, QStringList({"tag1"}));
    EXPECT_EQ(storedTitle(ids[0]), QStringLiteral("First"));
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Verbatix"));
    EXPECT_FALSE(iconShowsChanges());
    EXPECT_FALSE(choose(QStringLiteral("FileSave")));
}

TEST_F(EditorSaving, SwitchingSnippetsSettlesTheEditAsSavechangesSays) {
    const struct {
        const char* savechanges;
        bool edit;
        const char* answer; // empty: no question expected
        bool stored;
    } cases[] = {
        {"", true, "", true},
        {"true", true, "", true},
        {"anything", true, "", true},
        {"false", true, "Update", true},
        {"FALSE", true, "Discard", false},
        {"false", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.savechanges) + (c.edit ? " edit " : " no edit ") + c.answer);
        open(twoSnippets, {{QStringLiteral("savechanges"), QString::fromLatin1(c.savechanges)}});
        // A save would show in the stored time.
        const QString longAgo = QStringLiteral("2001-01-01 00:00:00");
        ASSERT_TRUE(
            app->database->sqlExecute(QStringLiteral("update snippets set modificationdate = '%1'").arg(longAgo)));
        if (c.edit) {
            typeInEditor(QStringLiteral(" edited"));
            w->currentTitle = QStringLiteral("Edited title");
            w->lEntries->entries()->setTitleAt(0, w->currentTitle);
        }
        const QString answer = QString::fromLatin1(c.answer);
        if (!answer.isEmpty())
            dialogs.button(answer);
        clickRow(1);

        if (answer.isEmpty()) {
            EXPECT_TRUE(dialogs.questions.isEmpty());
        } else {
            EXPECT_EQ(dialogs.questions,
                      QStringList({"Do you want to save the last modified snippet? / If you don't save, your changes "
                                   "will be lost."}));
        }
        EXPECT_EQ(stored(ids[0]).text, c.stored ? QStringLiteral("first text edited") : QStringLiteral("first text"));
        EXPECT_EQ(storedTitle(ids[0]), c.stored ? QStringLiteral("Edited title") : QStringLiteral("First"));
        EXPECT_EQ(modificationDate(*app->database, ids[0]) != longAgo, c.stored);
        EXPECT_EQ(titles().first(), c.stored ? QStringLiteral("Edited title") : QStringLiteral("First"))
            << "a discarded title goes back to the stored one";
        EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("second text"));
        EXPECT_FALSE(w->ContentsChanged());
        EXPECT_FALSE(iconShowsChanges());
        EXPECT_EQ(dialogs.unexpected, 0);
        stopApp();
        dialogs.questions.clear();
        QDir(libraryFolder()).removeRecursively();
    }
}

TEST_F(EditorSaving, TheEditorTakesItsStyleFromThePreferences) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QString other = QFontDatabase::families().contains(QStringLiteral("DejaVu Serif"))
                              ? QStringLiteral("DejaVu Serif")
                              : QApplication::font().family();
    const struct {
        QString font;
        QString color;
        QString size;
        QString family;
        QColor textColor;
        int pointSize;
    } cases[] = {
        {"system", "&cFF8000", "16", fixed, QColor(255, 128, 0), 16},
        {"SYSTEM", "", "", fixed, Qt::black, QApplication::font().pointSize()},
        {other, "&c102030ff", "9", other, QColor(16, 32, 48), 9},
        {"", "red", "11.6", QApplication::font().family(), Qt::black, 12},
    };
    // A library made by this very start already gives the editor the style of its preferences row.
    startApp();
    EXPECT_EQ(mainWindow::instanceIfOpen()->tSnippet->font().family(), fixed);
    stopApp();
    QDir(libraryFolder()).removeRecursively();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.toStdString() + " " + c.color.toStdString() + " " + c.size.toStdString());
        open({}, {{QStringLiteral("Font"), c.font},
                  {QStringLiteral("textColor"), c.color},
                  {QStringLiteral("fontsize"), c.size}});
        ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
        EXPECT_EQ(w->tSnippet->font().family(), c.family);
        EXPECT_EQ(w->tSnippet->palette().color(QPalette::Active, QPalette::Text), c.textColor);
        EXPECT_EQ(w->tSnippet->font().pointSize(), c.pointSize);
        EXPECT_FALSE(w->ContentsChanged()) << "a style is not an edit";
        typeInEditor(QStringLiteral("x"));
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        EXPECT_EQ(stored(w->currentSnippetID).styledText, QString::number(w->editorTextSize()));
        stopApp();
        QDir(libraryFolder()).removeRecursively();
    }
}

TEST_F(EditorSaving, AReadOnlyLibraryKeepsTheEditAndItsMarkAndSaysSo) {
    open(twoSnippets);
    const QStringList seeded = ids;
    stopApp();
    ReadOnly readOnly({libraryFile()});
    mainWindow* window = SnippetWindow::open();
    ASSERT_EQ(titles(), QStringList({"First", "Second"}));
    typeInEditor(QStringLiteral(" kept"));

    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    ASSERT_EQ(messages.messages.size(), 1);
    const QStringList parts = messages.messages.first().split(QStringLiteral("\n\n"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QStringLiteral("Save Error"));
    EXPECT_TRUE(parts[1].endsWith(QLatin1Char('.')));
    EXPECT_TRUE(window->ContentsChanged());
    EXPECT_TRUE(iconShowsChanges());

    // Moving on would replace the edit: the selection stays with it.
    clickRow(1);
    EXPECT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(window->lEntries->ListIndex(), 0);
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first text kept"));
    EXPECT_TRUE(window->ContentsChanged());

    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
    EXPECT_EQ(titles(), QStringList({"First", "Second"}));
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first text kept"));
    EXPECT_EQ(stored(seeded[0]).text, QStringLiteral("first text"));
}

TEST_F(EditorSaving, ClosingOrQuittingAfterARefusedSaveKeepsTheWindowUnlessTheUserLosesTheEdit) {
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"Close Window",
         [this] {
             EXPECT_TRUE(choose(QStringLiteral("FileCloseWindow")));
         }},
        {"the close box",
         [this] {
             w->close();
         }},
        {"Quit",
         [this] {
             EXPECT_TRUE(choose(QStringLiteral("FileQuit")));
         }},
    };
    const QString question = QStringLiteral("The snippet could not be saved. / Its changes are still in the editor; "
                                            "closing now loses them.");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        open(twoSnippets);
        typeInEditor(QStringLiteral(" unsaved"));
        ASSERT_TRUE(app->database->sqlExecute(
            QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));

        // Return takes the default answer.
        dialogs.act(QStringLiteral("showDialog"), [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        way.act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialogs.allAnswered());
        ASSERT_EQ(mainWindow::instanceIfOpen(), w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("first text unsaved"));
        EXPECT_TRUE(w->ContentsChanged());
        EXPECT_EQ(quitRequests, 0);
        EXPECT_TRUE(messages.messages.isEmpty()) << "the question says it all";

        dialogs.button(QStringLiteral("Lose Changes"));
        way.act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialogs.questions, QStringList({question}));
        EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
        EXPECT_EQ(quitRequests, 1);
        EXPECT_EQ(stored(ids[0]).text, QStringLiteral("first text"));
        EXPECT_EQ(dialogs.unexpected, 0);

        stopApp();
        dialogs.questions.clear();
        quitRequests = 0;
        QDir(libraryFolder()).removeRecursively();
    }
}

TEST_F(EditorSaving, TextIsStoredExactlyAsTheUserHasItAndAViewedSnippetIsNeverRewritten) {
    const struct {
        const char* name;
        QString text;
        QString afterEdit; // the text stored once "!" is typed at its end
    } cases[] = {
        {"no-break space", QStringLiteral("a\u00a0b"), {}},
        {"line separator", QStringLiteral("one\u2028two"), {}},
        {"tab", QStringLiteral("a\tb"), {}},
        {"line feeds", QStringLiteral("one\ntwo\n"), {}},
        {"carriage return and line feed", QStringLiteral("one\r\ntwo\r\n"), {}},
        {"lone carriage returns", QStringLiteral("one\rtwo\r"), {}},
        {"zero-width joiner", QStringLiteral("\U0001F469\u200D\U0001F4BB"), {}},
        {"combining mark", QStringLiteral("e\u0301te\u0308"), {}},
        {"byte order mark", QStringLiteral("\ufeffhead"), {}},
        {"emoji", QStringLiteral("\U0001F600 \U0001F1E9\U0001F1EA"), {}},
        {"mixed line ends take the first style", QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("a\r\nb\r\nc\r\nd!")},
    };
    QList<Seed> seeds;
    for (const auto& c : cases)
        seeds << Seed{QString::fromLatin1(c.name), c.text, {}, {}};
    open(seeds);

    // Any write would be refused and reported.
    ASSERT_TRUE(app->database->sqlExecute(
        QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
    for (int row = 0; row < int(seeds.size()); ++row)
        clickRow(row);
    clickRow(0);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->ContentsChanged());
    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral("drop trigger refuse")));

    for (int row = 0; row < int(seeds.size()); ++row) {
        SCOPED_TRACE(cases[row].name);
        EXPECT_EQ(stored(ids[row]).text, cases[row].text) << "viewing changes nothing";
        clickRow(row);
        typeInEditor(QStringLiteral("!"));
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        const QString expected =
            cases[row].afterEdit.isEmpty() ? cases[row].text + QLatin1Char('!') : cases[row].afterEdit;
        EXPECT_EQ(stored(ids[row]).text, expected);
    }
}

TEST_F(EditorSaving, ImportNewFromSelectionAndTextCommandsKeepEveryCharacter) {
    const QString special = QStringLiteral("nb\u00a0sp\u2028next\r\nline\r\n");
    open({{"Special", special, "", {}}});

    TempFolder folder;
    folder.write(QStringLiteral("notes.txt"), special.toUtf8());
    dialogs.file(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));
    EXPECT_EQ(stored(w->currentSnippetID).text, special) << "import";

    clickRow(0);
    QTextCursor cursor = w->tSnippet->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    w->tSnippet->setTextCursor(cursor);
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromSelection")));
    EXPECT_EQ(stored(w->currentSnippetID).text, QStringLiteral("b\u00a0sp\u2028next\r\nl")) << "new from selection";

    clickRow(0);
    w->tSnippet->selectAll();
    ASSERT_TRUE(choose(QStringLiteral("TextUppercase")));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("NB\u00a0SP\u2028NEXT\r\nLINE\r\n")) << "a text command";
}

TEST_F(EditorSaving, ThePreviewsShowTheUnsavedText) {
    open(twoSnippets);
    typeInEditor(QStringLiteral("\n\n**unsaved words**"));
    ASSERT_TRUE(choose(QStringLiteral("ViewPreviewMode")));
    ASSERT_EQ(w->ppEditors->currentIndex(), 1);
    PreviewWebView* page = w->htmlPreview->view();
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->currentPage().contains("<b>unsaved words</b>"); }))
        << page->currentPage().toStdString();

    ASSERT_TRUE(choose(QStringLiteral("WindowHTMLPreview")));
    wWebPreview* preview = wWebPreview::existingInstance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("unsaved words"); }));

    // While it is open the window follows typing and the selection; the hidden editor page follows the selection.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(choose(QStringLiteral("ViewEditionMode")));
    typeInEditor(QStringLiteral(" and more"));
    EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("and more"); }));
    clickRow(1);
    EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("second text"); }));
    preview->close();
}

} // namespace
