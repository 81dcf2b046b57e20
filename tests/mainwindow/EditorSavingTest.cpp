/*
 * Drives the main window as a user would, through menu commands, keys, clicks, clipboard, drops
 * and dialogs, and compares what the editor shows with what the library database then holds. The
 * fixture supplies the shared state: w is the open window, ids the row ids of the seeded snippets,
 * while dialogs and messages record and answer what the program asks or tells. A test usually
 * opens a seeded library, edits, triggers a save or a move to another snippet, and reads the row
 * back. Where a test starts the program once per case, it must stop it, empty the recorded lists
 * and remove the library folder before the next one. A second fixture runs tables of edits around
 * the longest line the editor accepts, and the last tests follow the text into the web previews.
 */
#include "SnippetWindowFixture.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wWebPreview.h"
#include "platform/RecordSet.h"
#include "store/SnippetsDatabase.h"
#include "support/EngineView.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"
#include "texttools/wFindReplace.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>
#include <QWebEngineScript>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using EditorSaving = SnippetWindow;

// The first snippet carries a size and a tag so that a save of its text can also be checked for
// keeping both; the second has neither, and serves as the row to move to.
const QList<Seed> twoSnippets = {
    {"First", "first text", "14", {"tag1"}},
    {"Second", "second text", "", {}},
};

// Processes this one started to run the web engine.
int webEngineProcesses() {
    // Only direct children are counted, since the parent id is compared with this process alone.
    // The tests therefore ask for zero or for more than zero, not for an exact number.
    int count = 0;
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries of /proc that are not processes, and processes that end during the loop, fail to
        // open here and are skipped.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ...", where the name may hold blanks and parentheses.
        const QByteArray fields = stat.readAll();
        // Cutting after the last parenthesis keeps a blank in the name from shifting the fields:
        // "42 (a b) S 7 1" leaves "S 7 1", so the state is at index 0 and the parent, 7, at index
        // 1.
        const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        // The size check covers a process that ended after its file was opened, whose read may
        // give nothing to split.
        if (after.size() > 1 && after[1].toLongLong() == self && command.readAll().contains("QtWebEngineProcess"))
            ++count;
    }
    return count;
}

// What the page shows, as the engine rendered it.
QString renderedText(PreviewWebView* view, const QString& script) {
    // The answer is held by a shared pointer because the script's callback may come after the wait
    // below has given up and this function has returned; the callback's own copy keeps the target
    // alive.
    auto answer = std::make_shared<std::optional<QString>>();
    // The application world sees the same page elements as the page's own scripts but none of
    // their variables, so the page cannot disturb the query.
    engineView(view)->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                            [answer](const QVariant& value) { *answer = value.toString(); });
    // The wait keeps the event loop running, without which the callback could not arrive. After 20
    // seconds the result is an empty string, which callers that poll simply take as not there yet.
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 20000))
        return {};
    return answer->value_or(QString());
}

// Gives a null string when the query fails or the row is gone. The id goes into the statement
// unquoted, so it has to be a row number as found in ids.
QString modificationDate(SnippetsDatabase& library, const QString& id) {
    const auto rows = library.sqlSelect(QStringLiteral("select modificationdate from snippets where rowid = ") + id);
    return rows && !rows->eof() ? rows->stringValue(0) : QString();
}

// One edit is followed through each place that shows it: the window's own flag, Qt's modified
// flag, the native title and the icon. After the save the same places must be back, and a second
// Save must have nothing to do.
TEST_F(EditorSaving, TypingMarksTheWindowChangedAndSaveStoresEverythingAndClearsTheMark) {
    open(twoSnippets);
    EXPECT_FALSE(choose(QStringLiteral("FileSave"))) << "nothing to save";
    typeInEditor(QStringLiteral(" \"quoted\""));
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_TRUE(w->isWindowModified());
    // The title is read from the native window, where Qt has already resolved the mark for a
    // modified window; windowTitle() would give the text with any [*] placeholder still in it.
    EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Verbatix*"));
    EXPECT_TRUE(iconShowsChanges());

    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    // The row is read back from the database. Only the text was edited, so the size "14", the tag
    // and the title must come through the save unchanged.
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
    // Only "false", in upper or lower case, makes the window ask; an empty or unknown value saves
    // silently. The stored flag says whether the edit should be in the library afterwards. For
    // example "FALSE" with Discard expects one question, the text "first text" and an untouched
    // date.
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
        // The question has no Cancel: leaving it without a button keeps the edit.
        {"false", true, "Escape", true},
        {"false", true, "the close box", true},
        {"false", true, "taken away", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.savechanges) + (c.edit ? " edit " : " no edit ") + c.answer);
        // Each case starts the program anew on a fresh library, since the preference is handed
        // over with the seeds.
        open(twoSnippets, {{QStringLiteral("savechanges"), QString::fromLatin1(c.savechanges)}});
        // A save would show in the stored time.
        const QString longAgo = QStringLiteral("2001-01-01 00:00:00");
        // The date is set straight in the database for both rows, so a later save of the first one
        // is the only thing expected to move it away from 2001.
        ASSERT_TRUE(
            app->database->sqlExecute(QStringLiteral("update snippets set modificationdate = '%1'").arg(longAgo)));
        // The title is changed both in the window and in its list row, so that a discard has
        // something to put back in the list and a save has a new title to store.
        if (c.edit) {
            typeInEditor(QStringLiteral(" edited"));
            w->currentTitle = QStringLiteral("Edited title");
            w->lEntries->entries()->setTitleAt(0, w->currentTitle);
        }
        const QString answer = QString::fromLatin1(c.answer);
        // Three ways to leave the question without pressing a button: a key, closing the box, and
        // the box being deleted under the code that waits for it. Each of them must end like
        // Update, not like Discard.
        if (answer == QLatin1String("Escape"))
            dialogs.leave([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        else if (answer == QLatin1String("the close box"))
            dialogs.leave([](QWidget* box) { box->close(); });
        else if (answer == QLatin1String("taken away"))
            dialogs.leave([](QWidget* box) { box->deleteLater(); });
        else if (!answer.isEmpty())
            dialogs.button(answer);
        // Selecting the other row is what makes the window settle the pending edit; the answer has
        // to be queued before, because the question comes up during this click.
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
        // Compares two truths: the date has moved exactly when a save was expected. This also
        // catches a save that writes the same text again in the case without an edit.
        EXPECT_EQ(modificationDate(*app->database, ids[0]) != longAgo, c.stored);
        EXPECT_EQ(titles().first(), c.stored ? QStringLiteral("Edited title") : QStringLiteral("First"))
            << "a discarded title goes back to the stored one";
        EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("second text"));
        EXPECT_FALSE(w->ContentsChanged());
        EXPECT_FALSE(iconShowsChanges());
        EXPECT_EQ(dialogs.unexpected, 0);
        // The program is stopped before its library folder is removed. The questions gathered so
        // far are dropped too, otherwise the next case would compare against those of this one.
        stopApp();
        dialogs.questions.clear();
        QDir(libraryFolder()).removeRecursively();
    }
}

// A preference row decides font, colour and size of the editor, with the application's own font
// and black standing in for values that are empty or not understood. Applying a style must not
// mark the snippet as changed.
TEST_F(EditorSaving, TheEditorTakesItsStyleFromThePreferences) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // An installed family is needed for the case that names a font; where DejaVu Serif is missing
    // the application's font is named instead, so the expectation still holds.
    const QString other = QFontDatabase::families().contains(QStringLiteral("DejaVu Serif"))
                              ? QStringLiteral("DejaVu Serif")
                              : QApplication::font().family();
    // The colour is read as red, green and blue in hexadecimal: &cFF8000 gives 255, 128, 0. Two
    // more digits are accepted without changing the result, so &c102030ff gives 16, 32, 48. "red"
    // lacks the &c form and falls back to black. The size "11.6" is rounded to 12, and an empty
    // one takes the application's point size.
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
    // This start does not go through open(), so the window is asked for directly. With no
    // preferences given, the fixed font shows that the row of a new library is applied at once.
    EXPECT_EQ(mainWindow::instanceIfOpen()->tSnippet->font().family(), fixed);
    stopApp();
    QDir(libraryFolder()).removeRecursively();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.toStdString() + " " + c.color.toStdString() + " " + c.size.toStdString());
        open({}, {{QStringLiteral("Font"), c.font},
                  {QStringLiteral("textColor"), c.color},
                  {QStringLiteral("fontsize"), c.size}});
        // The library is opened without seeds, so a snippet has to be made before there is one to
        // type into and save.
        ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
        EXPECT_EQ(w->tSnippet->font().family(), c.family);
        EXPECT_EQ(w->tSnippet->palette().color(QPalette::Active, QPalette::Text), c.textColor);
        EXPECT_EQ(w->tSnippet->font().pointSize(), c.pointSize);
        EXPECT_FALSE(w->ContentsChanged()) << "a style is not an edit";
        typeInEditor(QStringLiteral("x"));
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        // The size in force in the editor is stored along with the text, which is how a size that
        // came from the preferences ends up in the snippet's own row.
        EXPECT_EQ(stored(w->currentSnippetID).styledText, QString::number(w->editorTextSize()));
        stopApp();
        QDir(libraryFolder()).removeRecursively();
    }
}

// A library that cannot be written must cost the user nothing: the text stays in the editor, stays
// marked, and the commands that would replace it do not go through.
TEST_F(EditorSaving, AReadOnlyLibraryKeepsTheEditAndItsMarkAndSaysSo) {
    open(twoSnippets);
    // Seeding needs a writable library, so the program is started once to fill it and then
    // stopped. The ids are copied for use after the second start.
    const QStringList seeded = ids;
    stopApp();
    // The file stays read-only for as long as this object lives, which is to the end of the test,
    // so the later attempts to save fail as the first one does.
    ReadOnly readOnly({libraryFile()});
    mainWindow* window = SnippetWindow::open();
    ASSERT_EQ(titles(), QStringList({"First", "Second"}));
    typeInEditor(QStringLiteral(" kept"));

    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    ASSERT_EQ(messages.messages.size(), 1);
    // A message is recorded as its title and its explanation with a blank line between them. Only
    // the title is compared word for word; the explanation just has to end as a sentence.
    const QStringList parts = messages.messages.first().split(QStringLiteral("\n\n"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QStringLiteral("Save Error"));
    EXPECT_TRUE(parts[1].endsWith(QLatin1Char('.')));
    EXPECT_TRUE(window->ContentsChanged());
    EXPECT_TRUE(iconShowsChanges());

    // Moving on would replace the edit: the selection stays with it.
    clickRow(1);
    // The click tried to save first and failed again, hence the second message. Index 0 shows that
    // the list went back to the snippet whose text is still in the editor.
    EXPECT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(window->lEntries->ListIndex(), 0);
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first text kept"));
    EXPECT_TRUE(window->ContentsChanged());

    // The command itself is available and runs, so choose answers true, but it gives up when the
    // pending edit cannot be stored and no new row appears.
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
    EXPECT_EQ(titles(), QStringList({"First", "Second"}));
    EXPECT_EQ(window->tSnippet->toPlainText(), QStringLiteral("first text kept"));
    EXPECT_EQ(stored(seeded[0]).text, QStringLiteral("first text"));
}

TEST_F(EditorSaving, ClosingOrQuittingAfterARefusedSaveKeepsTheWindowUnlessTheUserLosesTheEdit) {
    // Each way out is kept as a function because it is run twice per case: first with the default
    // answer, which must keep the window, then with the button that gives up the edit.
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
        // The trigger makes SQLite abort updates of snippets while reading goes on working, so the
        // save fails although the file itself is writable.
        ASSERT_TRUE(app->database->sqlExecute(
            QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));

        // Return takes the default answer.
        dialogs.act(QStringLiteral("showDialog"), [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        way.act();
        // Objects given to deleteLater() go only when such events are delivered, and no event loop
        // does that here. Without this call a window on its way out would still be found by the
        // checks below.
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
        // The list holds a single entry although the box came up in both rounds; the one recorded
        // belongs to the answer given by button.
        EXPECT_EQ(dialogs.questions, QStringList({question}));
        EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
        // Closing the only window is expected to end in the same request to quit as the Quit
        // command, so the count is 1 for each of the three ways.
        EXPECT_EQ(quitRequests, 1);
        EXPECT_EQ(stored(ids[0]).text, QStringLiteral("first text"));
        EXPECT_EQ(dialogs.unexpected, 0);

        // The count of quit requests and the list of questions run on across cases and have to be
        // reset by hand, together with the library itself.
        stopApp();
        dialogs.questions.clear();
        quitRequests = 0;
        QDir(libraryFolder()).removeRecursively();
    }
}

// Viewing must not write and saving must not normalise. First each row is visited while updates
// are refused, so a stray write would show as a message; then each one is edited, saved and
// compared character by character.
TEST_F(EditorSaving, TextIsStoredExactlyAsTheUserHasItAndAViewedSnippetIsNeverRewritten) {
    // QTextDocument's plain text gives a no-break space as a blank and a line separator as a line
    // feed, so text read back that way would already spoil the first two rows. An empty last field
    // means the text plus "!" is expected. In the mixed row the first line end is \r\n, so \n and
    // \r become \r\n too once the text is edited.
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
    // The snippets share one library, and the loops below rely on a row, its id and its case
    // having the same index. A seed added out of order would compare the wrong texts.
    open(seeds);

    // Any write would be refused and reported.
    ASSERT_TRUE(app->database->sqlExecute(
        QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
    for (int row = 0; row < int(seeds.size()); ++row)
        clickRow(row);
    // Going back to the first row leaves the last one as well, so that each snippet has been left
    // once while the trigger was in place.
    clickRow(0);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->ContentsChanged());
    // From here on saves have to succeed again.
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

// An empty text has no line end style yet; whichever line end enters first, typed or pasted, sets
// it for the snippet, and later ones are stored in that style.
TEST_F(EditorSaving, ANewSnippetTakesTheStyleOfTheFirstLineEndThatArrives) {
    // In the third row "head " holds no line end, so the pasted \r\n still sets the style. In the
    // last one the typed "x\ny" has already set \n, and the pasted "\r\nz" is stored as "\nz",
    // giving "x\ny\nz".
    const struct {
        const char* name;
        const char* typedFirst;
        const char* pasted;
        const char* item;
        QString stored;
    } cases[] = {
        {"pasted carriage returns and line feeds", "", "first\r\nsecond\r\n", "EditPaste",
         QStringLiteral("first\r\nsecond\r\n")},
        {"pasted lone carriage returns", "", "first\rsecond\r", "EditPaste", QStringLiteral("first\rsecond\r")},
        {"a text command", "head ", "a\r\nb", "EditPasteasPlainText", QStringLiteral("head a\r\nb")},
        {"a typed line end comes first", "x\ny", "\r\nz", "EditPaste", QStringLiteral("x\ny\nz")},
    };
    open(twoSnippets);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
        typeInEditor(QString::fromLatin1(c.typedFirst));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        // The paste commands act on the widget that has the focus, which typing nothing in the
        // first rows would not guarantee.
        w->tSnippet->setFocus();
        // Paste as Plain Text has no menu entry of its own; its handler runs as its key would.
        ASSERT_TRUE(MenuCommands::instance()->dispatch(QString::fromLatin1(c.item)));
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        EXPECT_EQ(stored(w->currentSnippetID).text, c.stored);
    }
}

// Tags, titles and sizes can change while the text does not, and then the text has to be stored as
// it was loaded, mixed line ends included. Only an edit that leaves a different text may bring the
// line ends into one style.
TEST_F(EditorSaving, ChangesThatLeaveTheTextAsLoadedStoreItByteForByte) {
    // Five different characters or pairs here end a line in the editor: \r\n, \n, \r, U+2029 and
    // U+FDD0. Once shown they look the same, so they can be stored correctly only from the text as
    // loaded.
    const QString mixed = QStringLiteral("a\r\nb\nc\rd\u2029e\ufdd0f");
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a tag added",
         [this] {
             QTest::mouseClick(w->tTagEntry, Qt::LeftButton);
             QTest::keyClicks(w->tTagEntry, QStringLiteral("added"));
             QTest::keyClick(w->tTagEntry, Qt::Key_Return);
         }},
        {"a rename",
         [this] {
             w->lEntries->setFocus();
             QTest::keyClick(w->lEntries, Qt::Key_Return);
             // The title editor can be looked up only after Return has opened it. An ASSERT that
             // fails in here leaves just this function, not the whole test.
             auto* editor = w->lEntries->findChild<QLineEdit*>(QStringLiteral("titleEditor"));
             ASSERT_NE(editor, nullptr);
             QTest::keyClicks(editor, QStringLiteral(" renamed"));
             QTest::keyClick(editor, Qt::Key_Return);
         }},
        {"a size step",
         [this] {
             ASSERT_TRUE(choose(QStringLiteral("EditIncrementSize")));
         }},
        {"typing undone",
         [this] {
             // Four keys are typed, x, y, the line end and z, and four Backspaces take them away
             // again. The window still counts as changed, yet the text equals the loaded one.
             typeInEditor(QStringLiteral("xy\nz"));
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(w->tSnippet, Qt::Key_Backspace);
         }},
    };
    open({{"Mixed", mixed, "", {}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases build on one another: the tag, the new title and the new size stay, while the
        // text must remain the same after each save.
        clickRow(0);
        c.change();
        ASSERT_TRUE(w->ContentsChanged());
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        EXPECT_EQ(stored(ids[0]).text, mixed);
    }
    // A real edit takes the first style; the separators the editor shows as line ends become line ends too.
    typeInEditor(QStringLiteral("!"));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    // With \r\n as the first style the five line ends are all stored as \r\n, and the typed
    // character follows the last letter.
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf!"));
}

// Text is read from a file as UTF-8, as UTF-16 with a byte order mark or, when neither fits, as
// Latin-1, and only the last is reported. The same files go in twice: one by one from the menu,
// then all together.
TEST_F(EditorSaving, AFileBecomesASnippetWithItsDecodedTextAndLatin1IsTold) {
    // Lengths are given where the bytes hold zeros, at which a plain literal would be cut. FF FE
    // followed by 68 00 69 00 reads as "hi". With a seventh byte the units no longer come out
    // even, so all seven bytes become Latin-1 characters, zeros included. In other.txt an x stands
    // before FF FE, so there is no mark at the start, and the bytes are not valid UTF-8 either.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        bool latin1;
    } files[] = {
        {"mixed.txt", QByteArray("a\r\nb\nc\rd"), QStringLiteral("a\r\nb\nc\rd"), false},
        {"separators.txt", QStringLiteral("p\u2029q\ufdd0r\ufdd1s").toUtf8(), QStringLiteral("p\u2029q\ufdd0r\ufdd1s"),
         false},
        {"latin1.txt", QByteArray("caf\xe9\r\n"), QStringLiteral("caf\u00e9\r\n"), true},
        {"utf16.txt", QByteArray("\xff\xfeh\0i\0", 6), QStringLiteral("hi"), false},
        {"utf8-mark.txt", QByteArray("\xef\xbb\xbfmarked"), QStringLiteral("marked"), false},
        {"other.txt", QByteArray("\xff\xfe\xfd", 3).prepend("x"), QStringLiteral("x\u00ff\u00fe\u00fd"), true},
        {"utf16-odd.txt", QByteArray("\xff\xfeh\0i\0j", 7), QString::fromLatin1("\xff\xfeh\0i\0j", 7), true},
    };
    open();
    TempFolder folder;
    for (const auto& file : files)
        folder.write(QString::fromLatin1(file.name), file.bytes);
    const auto path = [&folder](const char* name) {
        return folder.filePath(QString::fromLatin1(name));
    };

    // From the menu, one file at a time; a file read as Latin-1 is told.
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        messages.messages.clear();
        // The file to choose is set before the command runs, because the dialog has to be answered
        // while the command is waiting for it.
        dialogs.file(path(file.name));
        ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));
        EXPECT_EQ(stored(w->currentSnippetID).text, file.text);
        ASSERT_EQ(messages.messages.size(), file.latin1 ? 1 : 0)
            << messages.messages.join(QLatin1Char('|')).toStdString();
        if (file.latin1) {
            EXPECT_TRUE(messages.messages.first().contains(QString::fromLatin1(file.name)));
        }
    }

    // Handed over or named on the command line: one message names every file read as Latin-1.
    messages.messages.clear();
    QStringList paths;
    for (const auto& file : files)
        paths << path(file.name);
    app->openDocuments(paths);
    // Three of the seven files are read as Latin-1, yet a single message is expected for the whole
    // batch.
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
    const QString message = messages.messages.first();
    // A name must appear exactly when its file was read as Latin-1. This works because no file
    // name here is part of another one; a new file has to keep to that.
    for (const auto& file : files)
        EXPECT_EQ(message.contains(QString::fromLatin1(file.name)), file.latin1) << file.name << message.toStdString();
    // The menu round has already stored the same seven texts, so the limit keeps to the newest
    // seven rows. They come newest first, and prepending turns them back into the order in which
    // the files were handed over.
    const auto texts = app->database->sqlSelect(
        QStringLiteral("select snippet from snippets order by rowid desc limit %1").arg(std::size(files)));
    ASSERT_TRUE(texts);
    QStringList newest;
    for (; !texts->eof(); texts->moveNext())
        newest.prepend(texts->stringValue(0));
    QStringList expected;
    for (const auto& file : files)
        expected << file.text;
    EXPECT_EQ(newest, expected);
}

// The same text goes through an import, a selection turned into a snippet and a text command; each
// path reads or rewrites it separately, so each could lose the no-break space, the line separator
// or the \r\n.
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
    // In the editor a \r\n takes up one position. Positions 1 to 12 therefore run from the b to
    // the l of "line", eleven positions in all, and the stored text has the line end back as two
    // characters.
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

// The wrap mode follows the text: words wrap at their boundaries, while a text with a very long
// stretch that offers no break is wrapped at any character. The mode is a matter of display only,
// so the stored text must not show it.
TEST_F(EditorSaving, ALineWithoutBlanksIsShownBrokenAnywhereAndKeptAsItIs) {
    // Long enough that looking for word breaks in it would cost the layout dearly; short enough for a quick test.
    const QString unbroken = QStringLiteral("head\n") + QString(3000, QLatin1Char('w')) + QStringLiteral("\ntail");
    QString prose;
    for (int word = 0; word < 600; ++word)
        prose += QStringLiteral("word ");
    // Builds 3000 characters out of 600 words of four letters, each followed by the given blank.
    // It is as long as the prose above, so only the kind of blank makes the difference.
    const auto glued = [](QChar glue) {
        QString text;
        while (text.size() < 3000)
            text += QStringLiteral("word") + glue;
        return text;
    };
    open({{"Prose", prose, "", {}},
          {"Unbroken", unbroken, "", {}},
          {"Words glued by U+00A0", glued(QChar(0x00a0)), "", {}},
          {"Words glued by U+202F", glued(QChar(0x202f)), "", {}},
          {"Words glued by U+2007", glued(QChar(0x2007)), "", {}}});
    EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    clickRow(1);
    EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAnywhere);
    // Block 1 is the line of 3000 letters after "head". More than one laid out line shows that it
    // is wrapped rather than running out of the window.
    EXPECT_GT(w->tSnippet->document()->findBlockByNumber(1).layout()->lineCount(), 1) << "wrapped, not one line";
    clickRow(0);
    EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // Words glued by blanks that give no line break are one long word to the layout.
    for (const char* glue : {"U+00A0", "U+202F", "U+2007"}) {
        clickRow(titles().indexOf(QStringLiteral("Words glued by ") + QLatin1String(glue)));
        EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAnywhere) << glue;
        clickRow(0);
        EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    // A base64 blob pasted into prose: broken anywhere from then on, stored as pasted.
    const QString blob = QString::fromLatin1(QByteArray(2400, '\x5a').toBase64());
    QGuiApplication::clipboard()->setText(blob);
    w->tSnippet->setFocus();
    w->tSnippet->moveCursor(QTextCursor::End);
    ASSERT_TRUE(choose(QStringLiteral("EditPaste")));
    EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAnywhere);
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(ids[0]).text, prose + blob);
    // Going back to the seeded long line checks that an edit there is stored without any line ends
    // from the wrapping.
    clickRow(1);
    typeInEditor(QStringLiteral("!"));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(ids[1]).text, unbroken + QLatin1Char('!'));
}

// Laying out a long unbreakable line at word breaks costs time that grows with the square of its length: leaving
// a snippet that holds one, by selecting another, making a new one or deleting it, must never have the layout
// look at that line with word breaks in force, as it does whenever the wrap mode changes under it.
TEST_F(EditorSaving, LeavingALineWithoutBlanksNeverLaysItOutAtWordBreaks) {
    const QString unbroken = QStringLiteral("head\n") + QString(3000, QLatin1Char('w'));
    QString glued;
    while (glued.size() < 3000)
        glued += QStringLiteral("word\u202f");
    open({{"Prose", "a few short words", "", {}},
          {"Unbroken", unbroken, "", {}},
          {"Glued", glued, "", {}},
          {"Other prose", "more short words", "", {}}});

    // Every layout pass of the editor's document, with what it was given to lay out then.
    QStringList wordBreaksOnLongLine;
    // The context object of the connections made below: replacing or resetting it disconnects both
    // at once, which ends the watch.
    std::unique_ptr<QObject> watching;
    const auto watch = [&](const QString& step) {
        watching = std::make_unique<QObject>();
        // Runs inside the layout's own signals and so sees the editor halfway through a step,
        // where a check made after the step would find only the final, correct state. The step
        // name is captured as a copy because the caller's string is gone by then.
        const auto laidOut = [this, &wordBreaksOnLongLine, step] {
            if (w->tSnippet->wordWrapMode() != QTextOption::WrapAnywhere &&
                SnippetTextEdit::hasUnbreakableStretch(TextCommands::editorText(w->tSnippet)))
                wordBreaksOnLongLine << step;
        };
        // The layout reports its work through either of two signals, for an area or for one block,
        // so both are watched.
        QAbstractTextDocumentLayout* layout = w->tSnippet->document()->documentLayout();
        QObject::connect(layout, &QAbstractTextDocumentLayout::update, watching.get(), laidOut);
        QObject::connect(layout, &QAbstractTextDocumentLayout::updateBlock, watching.get(), laidOut);
    };
    // Rows are looked up by title because new snippets join the list during the test. A title that
    // is not there gives -1, which the deletion below uses as its proof.
    const auto row = [this](const char* title) {
        return int(titles().indexOf(QLatin1String(title)));
    };

    for (const char* longOne : {"Unbroken", "Glued"}) {
        SCOPED_TRACE(longOne);
        clickRow(row(longOne));
        ASSERT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAnywhere);
        // The watch starts once the long line is in place and its wrap mode confirmed. It goes on
        // while the long snippet is selected again further down, so showing the line is covered as
        // well as leaving it.
        watch(QStringLiteral("selecting another snippet"));
        clickRow(row("Prose"));
        EXPECT_EQ(TextCommands::editorText(w->tSnippet), QStringLiteral("a few short words"));
        EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        clickRow(row(longOne));
        watch(QStringLiteral("a new snippet"));
        ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
        EXPECT_TRUE(TextCommands::editorText(w->tSnippet).isEmpty());
        EXPECT_EQ(w->tSnippet->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Both steps of the round are judged here, as nothing has emptied the list in between; the
        // names in it tell which step went wrong.
        EXPECT_EQ(wordBreaksOnLongLine, QStringList()) << wordBreaksOnLongLine.join(QLatin1Char('|')).toStdString();
        wordBreaksOnLongLine.clear();
        // Ended before the next round, whose first click belongs to the preparation.
        watching.reset();
    }

    // Deleted: the editor is emptied before the next row is shown.
    clickRow(row("Unbroken"));
    const QString gone = w->currentSnippetID;
    watch(QStringLiteral("deleting it"));
    // The answer to the confirmation is queued before the command that asks for it.
    dialogs.button(QStringLiteral("Delete"));
    ASSERT_TRUE(choose(QStringLiteral("FileDeleteSnippet")));
    EXPECT_EQ(row("Unbroken"), -1);
    EXPECT_FALSE(TextCommands::editorText(w->tSnippet).contains(QStringLiteral("www")));
    EXPECT_EQ(wordBreaksOnLongLine, QStringList()) << wordBreaksOnLongLine.join(QLatin1Char('|')).toStdString();
    watching.reset();
    EXPECT_NE(gone, w->currentSnippetID);
    // The third seed was only looked at and left, so its blanks must still be the ones it was
    // stored with.
    EXPECT_EQ(stored(ids[2]).text, glued) << "the texts are kept";
}

// A line past what the editor can lay out in time stays out of it, with a notice in its place; the snippet is kept
// whole whatever the window does with it, and a paste that would make such a line is refused with why.
TEST_F(EditorSaving, ALineTooLongToShowIsToldAndTheSnippetIsKeptWhole) {
    const qsizetype limit = SnippetTextEdit::longestShownLine;
    // The line is one character past the limit, and its neighbours end in different ways, \r\n and
    // \n. Any path that passed the text through the editor and back would lose that difference.
    const QString huge = QStringLiteral("head\r\n") + QString(limit + 1, QLatin1Char('x')) + QStringLiteral("\ntail");
    const QString atLimit = QString(limit, QLatin1Char('y'));
    // Each line has 15 characters and a line end, so the text as a whole is longer than the limit
    // while no line comes near it. It is shown normally, and only joining its lines would break
    // the limit.
    QString manyLines;
    while (manyLines.size() <= limit)
        manyLines += QStringLiteral("a line of words\n");
    open({{"At the limit", atLimit, "", {}},
          {"Huge", huge, "", {}},
          {"Short", "short text", "", {}},
          {"Many lines", manyLines, "", {}}});
    const auto row = [this](const char* title) {
        return int(titles().indexOf(QLatin1String(title)));
    };

    clickRow(row("At the limit"));
    EXPECT_EQ(TextCommands::editorText(w->tSnippet), atLimit);
    EXPECT_FALSE(w->tSnippet->isReadOnly());
    EXPECT_TRUE(w->tSnippet->placeholderText().isEmpty());

    clickRow(row("Huge"));
    // The editor is empty and read-only while a snippet is held back, and the reason stands in the
    // placeholder, outside the document, so it cannot be taken for text of the snippet.
    EXPECT_TRUE(w->tSnippet->document()->isEmpty());
    EXPECT_TRUE(w->tSnippet->isReadOnly());
    const QString notice = w->tSnippet->placeholderText();
    // Both numbers are compared in the form the user's locale gives them, with its group
    // separators.
    EXPECT_TRUE(notice.contains(QLocale().toString(limit + 1))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QLocale().toString(limit))) << notice.toStdString();
    typeInEditor(QStringLiteral("typed"));
    EXPECT_TRUE(w->tSnippet->document()->isEmpty());
    EXPECT_FALSE(choose(QStringLiteral("TextUppercase"))) << "text commands have no text to act on";
    EXPECT_FALSE(choose(QStringLiteral("FileSave")));
    // The copy has to come from the stored text, since the editor's document is empty here. The
    // copy then becomes the current snippet and is held back in the same way.
    EXPECT_TRUE(choose(QStringLiteral("FileDuplicate")));
    EXPECT_EQ(stored(w->currentSnippetID).text, huge) << "the copy";
    EXPECT_TRUE(w->tSnippet->isReadOnly());
    clickRow(row("Short"));
    EXPECT_FALSE(w->tSnippet->isReadOnly());
    EXPECT_EQ(TextCommands::editorText(w->tSnippet), QStringLiteral("short text"));
    EXPECT_EQ(stored(ids[1]).text, huge);

    // Made from a file: stored whole, shown as a notice.
    TempFolder folder;
    folder.write(QStringLiteral("one-line.json"), huge.toUtf8());
    dialogs.file(folder.filePath(QStringLiteral("one-line.json")));
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));
    EXPECT_EQ(stored(w->currentSnippetID).text, huge);
    EXPECT_TRUE(w->tSnippet->isReadOnly());
    EXPECT_FALSE(w->tSnippet->placeholderText().isEmpty());

    // Made from a shell window's output: shown as a notice too, and saved whole.
    ASSERT_TRUE(app->newChangedSnippet(huge));
    // This snippet is new and not saved yet, so its text exists only in the window. Saving must
    // write that text and not the empty document.
    EXPECT_TRUE(w->tSnippet->isReadOnly());
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(w->currentSnippetID).text, huge);

    // Pasted: the line it lands in counts too.
    clickRow(row("Short"));
    messages.messages.clear();
    // The pasted text would fit by itself, but it lands behind the 10 characters of "short text":
    // limit - 5 + 10 is 5 past the limit.
    QGuiApplication::clipboard()->setText(QString(limit - 5, QLatin1Char('z')));
    w->tSnippet->setFocus();
    w->tSnippet->moveCursor(QTextCursor::End);
    ASSERT_TRUE(choose(QStringLiteral("EditPaste")));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Text too Long")))
        << messages.messages.first().toStdString();
    EXPECT_EQ(TextCommands::editorText(w->tSnippet), QStringLiteral("short text"));
    EXPECT_FALSE(w->ContentsChanged());

    // Made by a text command: the text stays as it was.
    clickRow(row("Many lines"));
    messages.messages.clear();
    // Fills in the dialog that the command opens: a blank is put between the lines and Return
    // accepts it. The joined line would hold more characters than the limit allows.
    dialogs.act(QStringLiteral("wConcatLines"), [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral(" "));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    ASSERT_TRUE(choose(QStringLiteral("TextConcatLines")));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Concatenate Lines failed")))
        << messages.messages.first().toStdString();
    EXPECT_EQ(TextCommands::editorText(w->tSnippet), manyLines);
    EXPECT_FALSE(w->ContentsChanged());
}

// Every way text enters the editor is held to the one line limit: a line of exactly the limit is taken, one that
// would cross it is refused and told (a key without a message box), and lines are counted in characters as the
// user counts them. The large texts are made once; a text already in the editor is not loaded again.
class EditorLineLimit : public SnippetWindow {
protected:
    static constexpr qsizetype limit = SnippetTextEdit::longestShownLine;
    // Two lines of this length are fine one by one, but joined they make 3,200,000 characters,
    // past the limit of 3,000,000.
    static constexpr qsizetype half = 1'600'000;

    // One row of a table. The expected outcome is not given separately: it follows from longest,
    // where up to the limit the edit is taken and beyond it refused. The flag inABox counts only
    // for refused rows.
    struct Case {
        const char* way;
        QString text;
        // Positions in the editor's document, in UTF-16 units. A position below the anchor makes a
        // selection drawn backwards.
        int anchor, position; // the selection the way starts from
        std::function<void()> act;
        qsizetype longest;        // characters of the line the way would make
        bool inABox;              // else told in passing
        QString refusedText = {}; // what the editor holds when refused, when not the text
    };

    // Builds a line of 1,500,000 emoji and one letter. Counted in UTF-16 units it is one past the
    // limit, counted in characters about half of it, so it tells the two ways of counting apart.
    void SetUp() override {
        SnippetWindow::SetUp();
        emojiLine.reserve(limit + 1);
        for (qsizetype i = 0; i < limit / 2; ++i)
            emojiLine += emoji;
        emojiLine += QLatin1Char('a');
    }

    SnippetTextEdit* editor() const { return static_cast<SnippetTextEdit*>(w->tSnippet); }
    // Gives at most limit characters, as left() stops at the end of the string; a longer line has
    // to be made by adding to it.
    QString x(qsizetype n) const { return xs.left(n); }

    // The ways are functions that run later, when check has set up the text and the selection.
    // They take their values as copies and ask for the editor only when they run.
    std::function<void()> key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [this, k, modifiers] {
            QTest::keyClick(editor(), k, modifiers);
        };
    }
    std::function<void()> paste(const QString& text) {
        // The clipboard is filled when the way runs, not when the table is written, since the rows
        // share one clipboard and the last one would win.
        return [this, text] {
            QGuiApplication::clipboard()->setText(text);
            ASSERT_TRUE(choose(QStringLiteral("EditPaste")));
        };
    }
    std::function<void()> menu(const char* item) {
        return [this, item] {
            ASSERT_TRUE(choose(QLatin1String(item)));
        };
    }

    // An expansion of the library: "sig" stands for the 14 characters of "Signature line".
    void addSignature() {
        SnippetsDatabase& library = *app->database;
        // A new record is made first and then filled in through the id that came with it.
        const std::optional<RecordListEntry> expansion = library.newExpansionRecord();
        ASSERT_TRUE(expansion);
        ASSERT_TRUE(library.updateExpansionRecord(QStringLiteral("Signature"), QStringLiteral("sig"),
                                                  QStringLiteral("Signature line"), QStringLiteral("-1"),
                                                  expansion->second));
    }

    // Runs each row from the same starting point: text, selection, no change mark and no messages.
    // Then it judges what the editor holds and where the user was told. Refused rows must leave
    // the text alone and name the length the line would have had.
    void check(const std::vector<Case>& cases) {
        SnippetTextEdit* edit = editor();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.way);
            w->activateWindow();
            // Keys and focus reach the editor only in an active window, and a dialog of the row
            // before may have taken that away.
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            // Loading millions of characters is slow, so neighbouring rows with the same text
            // reuse what a refused edit has left in place.
            if (TextCommands::editorText(edit) != c.text) {
                ASSERT_TRUE(edit->loadText(c.text));
            }
            // Without this the mark left by an earlier row or by loading would hide whether this
            // edit changed anything.
            w->setContentsChanged(false);
            edit->setFocus();
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(c.anchor);
            cursor.setPosition(c.position, QTextCursor::KeepAnchor);
            edit->setTextCursor(cursor);
            messages.messages.clear();

            c.act();
            const QString count = QLocale().toString(c.longest);
            // The passing notice may not exist yet or may be hidden from an earlier row; both
            // count as no notice.
            const auto* notice = edit->findChild<QLabel*>(QStringLiteral("lineLimitNotice"));
            const QString noticeText = notice && notice->isVisible() ? notice->text() : QString();
            const QString shown = TextCommands::editorText(edit);
            if (c.longest <= limit) {
                EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.value(0).toStdString();
                EXPECT_TRUE(noticeText.isEmpty()) << noticeText.toStdString();
                // The length is measured on the text itself. When Delete joins two halves of
                // 1,500,000 the result is 3,000,000, just the limit, and the edit is taken.
                EXPECT_EQ(SnippetTextEdit::longestLine(shown), c.longest) << "taken";
                EXPECT_TRUE(w->ContentsChanged());
                continue;
            }
            // With a refusedText of its own a row keeps part of what was typed, so the window may
            // rightly be marked as changed and that is not checked.
            if (c.refusedText.isNull()) {
                // Compared as a plain truth value, because printing two texts of this size on a
                // failure would bury the report.
                EXPECT_TRUE(shown == c.text) << "refused";
                EXPECT_FALSE(w->ContentsChanged());
            } else {
                EXPECT_TRUE(shown == c.refusedText) << "refused";
            }
            // A refusal is told in one place only: keys in the passing notice, other ways in a
            // message box. The other place must stay empty.
            const QString told = c.inABox ? messages.messages.value(0) : noticeText;
            EXPECT_TRUE(told.contains(count)) << told.toStdString();
            EXPECT_EQ(messages.messages.size(), c.inABox ? 1 : 0) << messages.messages.value(0).toStdString();
            if (c.inABox) {
                EXPECT_TRUE(noticeText.isEmpty()) << noticeText.toStdString();
            }
        }
    }

    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString emojiLine; // 1,500,001 characters in 3,000,001 UTF-16 units
    const QString xs = QString(limit, QLatin1Char('x'));
    const QString twoLines = QString(half, QLatin1Char('a')) + QLatin1Char('\n') + QString(half, QLatin1Char('b'));
    const QString twoHalves =
        QString(limit / 2, QLatin1Char('a')) + QLatin1Char('\n') + QString(limit / 2, QLatin1Char('b'));
    const int end = int(limit);
};

TEST_F(EditorLineLimit, KeysAndExpansionsAreHeldToItAndToldWithoutABox) {
    open({{"Scratch", "scratch", "", {}}});
    addSignature();
    // Typed at the end of the text; a move of the caret starts the word afresh. Refused, the Space goes too.
    const auto expand = [this] {
        // At the end of the text the Right key moves nothing, but it still separates the word
        // typed next from the one before it.
        QTest::keyClick(editor(), Qt::Key_Right);
        QTest::keyClicks(editor(), QStringLiteral("sig"));
        QTest::keyClick(editor(), Qt::Key_Space);
    };
    // The lengths are worked out from the text and the selection. Typing over half - 1 to half + 2
    // removes an a, the line end and a b, which leaves 2 * half - 1 with the new letter. The
    // expansion puts 14 characters in place of "sig", so limit - 10 becomes limit + 4 and is
    // refused, while limit - 14 is filled to the limit. The Space that sets it off is not counted.
    check({
        {"a key typed at the end of a full line", x(limit), end, end, key(Qt::Key_A), limit + 1, false},
        {"a line separator typed into a full line", x(limit), 5, 5, key(Qt::Key_Return, Qt::ShiftModifier), limit + 1,
         false},
        {"a key typed filling a line", x(limit - 1), end - 1, end - 1, key(Qt::Key_A), limit, false},
        {"Delete joining two lines", twoLines, half, half, key(Qt::Key_Delete), 2 * half, false},
        {"Backspace joining two lines", twoLines, half + 1, half + 1, key(Qt::Key_Backspace), 2 * half, false},
        {"a key typed over a selection across two lines", twoLines, half - 1, half + 2, key(Qt::Key_C), 2 * half - 1,
         false},
        {"Delete joining two lines to the limit", twoHalves, end / 2, end / 2, key(Qt::Key_Delete), limit, false},
        {"a key typed on a line of emoji", emojiLine, end, end, key(Qt::Key_B), limit / 2 + 2, false},
        {"an expansion one past", x(limit - 10), end - 10, end - 10, expand, limit + 4, false,
         x(limit - 10) + QStringLiteral("sig")},
        {"an expansion filling a line", x(limit - 14), end - 14, end - 14, expand, limit, false},
    });
}

TEST_F(EditorLineLimit, PastesDropsAndCommandsAreHeldToItAndToldInABox) {
    open({{"Scratch", "scratch", "", {}},
          {"Emoji", emojiLine, "", {}},
          {"One past in characters", x(limit) + emoji, "", {}}});

    // The check that holds a snippet back counts the same characters.
    clickRow(1);
    // The first text has more UTF-16 units than the limit but fewer characters, and it is shown.
    // The next has one character too many, an emoji after a full line, and it is held back.
    EXPECT_FALSE(editor()->isReadOnly());
    EXPECT_EQ(TextCommands::editorText(editor()), emojiLine);
    clickRow(2);
    EXPECT_TRUE(editor()->isReadOnly());
    const QString notice = editor()->placeholderText();
    EXPECT_TRUE(notice.contains(QLocale().toString(limit + 1))) << notice.toStdString();
    clickRow(0);
    // The rows below load their texts into this editor, so it has to be on a snippet that can be
    // edited.
    ASSERT_FALSE(editor()->isReadOnly());

    const auto drop = [this](const QString& text) {
        return [this, text] {
            // Enter, move and drop are sent in the order of a real drag. Delivery is immediate, so
            // the data may live on the stack. The text dropped on has only one line, so the exact
            // spot does not change the resulting length.
            QMimeData data;
            data.setText(text);
            const QPoint where(4, 4);
            QWidget* target = editor()->viewport();
            QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDragMoveEvent move(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            QDropEvent dropped(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &dropped);
        };
    };
    const auto replace = [this](bool all) {
        return [this, all] {
            ASSERT_TRUE(choose(QStringLiteral("SnippetFindandReplace")));
            // A guarded pointer, which turns null by itself if closing the window deletes it.
            QPointer<wFindReplace> find = w->windowSearch;
            ASSERT_NE(find, nullptr);
            find->tFind->setPlainText(QStringLiteral("\n"));
            find->tReplace->setPlainText(QString());
            // Find selects the first line end, which gives Replace its match to work on. The
            // replacement is empty, so the two lines are joined.
            find->bFind->click();
            (all ? find->bReplaceAll : find->bReplace)->click();
            find->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
    };
    // The editor's own context menu, its item chosen while it is open.
    const auto contextMenu = [this](const char* item) {
        return [this, item] {
            QWidget* target = editor()->viewport();
            const QPoint where(4, 4);
            QContextMenuEvent event(QContextMenuEvent::Mouse, where, target->mapToGlobal(where));
            QCoreApplication::sendEvent(target, &event);
            // The menu is already open when the event returns, so it can be picked up as the
            // active popup.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* action = menu->findChild<QAction*>(QLatin1String(item));
            // Only an expectation, so that the menu is closed in any case; left open it would
            // catch the input of the rows that follow.
            EXPECT_NE(action, nullptr);
            if (action)
                action->trigger();
            menu->close();
        };
    };
    addSignature();
    // The menu is filled from the library, which has just gained its first expansion, so it is
    // rebuilt before its single item is used.
    w->refreshExpandMenu();
    const auto expandFromTheMenu = [this] {
        const QList<QAction*> items = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"))->actions();
        ASSERT_EQ(items.size(), 1);
        items.first()->trigger();
    };
    // Positions 2 to 11 cover "ort", the line end and five x. What remains is "sh" and limit - 15
    // letters, so pasting two million characters makes a line of 4,999,987 whichever way the
    // selection was drawn.
    const QString shortAbove = QStringLiteral("short\n") + x(limit - 10);
    const QString twoMillion(2'000'000, QLatin1Char('p'));
    // Uppercase turns the sharp s into two letters, so a line of limit characters ending in one
    // grows to limit + 1, and one of limit - 1 just fills up. An emoji counts as one character: a
    // single one still fits after limit - 1 letters, two do not. Cutting half - 1 to half + 1
    // takes the last a and the line end, leaving 2 * half - 1.
    check({
        {"a paste one past", x(limit - 10), 0, 0, paste(QStringLiteral("0123456789A")), limit + 1, true},
        {"a drop one past", x(limit - 10), 0, 0, drop(QStringLiteral("0123456789A")), limit + 1, true},
        {"an expansion from the menu one past", x(limit - 10), end - 10, end - 10, expandFromTheMenu, limit + 4, true},
        {"a paste filling a line", x(limit - 10), end - 10, end - 10, paste(QStringLiteral("0123456789")), limit, true},
        {"an expansion from the menu filling a line", x(limit - 14), end - 14, end - 14, expandFromTheMenu, limit,
         true},
        {"a drop filling a line", x(limit - 10), 0, 0, drop(QStringLiteral("0123456789")), limit, true},
        {"a paste over a selection made backwards", shortAbove, 11, 2, paste(twoMillion), 2 + 2'000'000 + (limit - 15),
         true},
        {"a paste over a selection made forwards", shortAbove, 2, 11, paste(twoMillion), 2 + 2'000'000 + (limit - 15),
         true},
        {"two emoji pasted one past", x(limit - 1), 0, 0, paste(emoji + emoji), limit + 1, true},
        {"an emoji pasted filling a line", x(limit - 1), 0, 0, paste(emoji), limit, true},
        {"Uppercase one past", x(limit - 1) + QStringLiteral("\u00df"), end - 1, end, menu("TextUppercase"), limit + 1,
         true},
        {"Uppercase filling a line", x(limit - 2) + QStringLiteral("\u00df"), end - 2, end - 1, menu("TextUppercase"),
         limit, true},
        {"Cut joining two lines", twoLines, half - 1, half + 1, menu("EditCut"), 2 * half - 1, true},
        {"Clear joining two lines", twoLines, half - 1, half + 1, menu("EditClear"), 2 * half - 1, true},
        {"the context menu's Cut joining two lines", twoLines, half - 1, half + 1, contextMenu("edit-cut"),
         2 * half - 1, true},
        {"the context menu's Delete joining two lines", twoLines, half - 1, half + 1, contextMenu("edit-delete"),
         2 * half - 1, true},
        {"a Replace of a line end", twoLines, 0, 0, replace(false), 2 * half, true},
        {"Replace All of line ends", twoLines, 0, 0, replace(true), 2 * half, true},
        {"a Replace of a line end to the limit", twoHalves, 0, 0, replace(false), limit, true},
    });
}

// Nothing of the web engine runs until a preview is shown; the first one shows its page as ever.
TEST_F(EditorSaving, OnAFreshStartThePreviewPageStartsTheWebEngineAndShowsTheRenderedPage) {
    // The count of zero engine processes needs a process in which no preview has been shown so
    // far, and the tests here that show previews come after this one.
    open({{"Notes", "# Heading\n\nsome **bold** words", "", {}}});
    EXPECT_FALSE(w->htmlPreview->hasView());
    EXPECT_EQ(webEngineProcesses(), 0);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr) << "the context the engine shares is in place";
    EXPECT_FALSE(shared->isValid()) << "and not made yet";

    ASSERT_TRUE(choose(QStringLiteral("ViewPreviewMode")));
    ASSERT_EQ(w->ppEditors->currentIndex(), 1);
    PreviewWebView* page = w->htmlPreview->view();
    // While the page is still loading the elements are missing; the empty objects then give
    // "undefined" rather than an error, and the query is simply repeated.
    const QString script = QStringLiteral(
        "(document.querySelector('h1') || {}).textContent + '|' + (document.querySelector('b') || {}).textContent");
    QString shown;
    // The long wait allows for starting the engine. The last answer is kept outside the function
    // so that a failure can show what the page held.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = renderedText(page, script);
            return shown == QStringLiteral("Heading|bold");
        },
        60000))
        << shown.toStdString();
    EXPECT_GT(webEngineProcesses(), 0);
}

TEST_F(EditorSaving, ThePreviewsShowTheUnsavedText) {
    open(twoSnippets);
    typeInEditor(QStringLiteral("\n\n**unsaved words**"));
    ASSERT_TRUE(choose(QStringLiteral("ViewPreviewMode")));
    ASSERT_EQ(w->ppEditors->currentIndex(), 1);
    PreviewWebView* page = w->htmlPreview->view();
    // The page is polled, as it need not be ready when the command returns. The text was never
    // saved, so finding it shows that the preview takes it from the editor.
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->currentPage().contains("<b>unsaved words</b>"); }))
        << page->currentPage().toStdString();

    ASSERT_TRUE(choose(QStringLiteral("WindowHTMLPreview")));
    wWebPreview* preview = wWebPreview::existingInstance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("unsaved words"); }));

    // While it is open the window follows typing and the selection; the hidden editor page follows the selection.
    w->activateWindow();
    // The preview window has come to the front; the main window must be active again before keys
    // can go to its editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(choose(QStringLiteral("ViewEditionMode")));
    typeInEditor(QStringLiteral(" and more"));
    EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("and more"); }));
    clickRow(1);
    EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("second text"); }));
    preview->close();
}

// A snippet the editor holds back for a long line is not converted either: both previews say why, as the editor does.
TEST_F(EditorSaving, ThePreviewsOfASnippetHeldBackForALongLineSayWhy) {
    const QString huge = QString(SnippetTextEdit::longestShownLine + 1, QLatin1Char('x'));
    open({{"Huge", huge, "", {}}, {"Short", "short **words**", "", {}}});
    const auto row = [this](const char* title) {
        return int(titles().indexOf(QLatin1String(title)));
    };
    clickRow(row("Huge"));
    const QString notice = w->tSnippet->placeholderText();
    ASSERT_FALSE(notice.isEmpty());
    // The body may not exist yet when the script runs, and then an empty text is given, which the
    // polling takes as not ready.
    const QString bodyText = QStringLiteral("document.body ? document.body.innerText : ''");
    // Waits until the rendered page reads like the editor's notice. Both are compared with their
    // blanks evened out, since the page may break or space the same words differently.
    const auto saysWhy = [&](PreviewWebView* view) {
        QString shown;
        const bool said = QTest::qWaitFor(
            [&] {
                shown = renderedText(view, bodyText);
                return shown.simplified() == notice.simplified();
            },
            60000);
        EXPECT_TRUE(said) << shown.left(200).toStdString();
        // Ten letters in a row are enough to show that the snippet's own text has got into the
        // page.
        EXPECT_FALSE(view->currentPage().contains("xxxxxxxxxx")) << "the text itself is not converted";
    };

    ASSERT_TRUE(choose(QStringLiteral("ViewPreviewMode")));
    ASSERT_EQ(w->ppEditors->currentIndex(), 1);
    saysWhy(w->htmlPreview->view());

    ASSERT_TRUE(choose(QStringLiteral("WindowHTMLPreview")));
    wWebPreview* preview = wWebPreview::existingInstance();
    ASSERT_NE(preview, nullptr);
    saysWhy(preview->htmlRender());

    // The window follows the selection to a text it shows and back.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    clickRow(row("Short"));
    // This looks for converted markup and not just words, so it shows that ordinary conversion is
    // back after the notice.
    EXPECT_TRUE(
        QTest::qWaitFor([preview] { return preview->htmlRender()->currentPage().contains("<b>words</b>"); }, 20000));
    clickRow(row("Huge"));
    saysWhy(preview->htmlRender());
    // The preview inside the main window is still the page on display, so the same change of
    // selection must have brought the notice back there too.
    saysWhy(w->htmlPreview->view());
    preview->close();
}

} // namespace
