/*
 * Drives the main window through its menu items, toolbar and dialogs, then checks what reached the
 * library, the list and the editor. A test typically seeds a library with open(), queues answers
 * in dialogs, and runs a command with choose() or clickToolbar(). The answer has to be queued
 * first, because the dialog is answered while the command is still running. Afterwards the stored
 * rows, the visible titles and the recorded messages are compared. Tests that need several
 * libraries stop the app, clear the recorded lists they compare and remove the library folder
 * between passes.
 */
#include "SnippetWindowFixture.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "store/SnippetsDatabase.h"
#include "support/CapturedOutput.h"
#include "support/FailingWrites.h"
#include "support/FakeLauncher.h"
#include "support/TempFolder.h"
#include "texttools/TextCommands.h"
#include "texttools/wConcatLines.h"
#include "texttools/wNumberLinesSettings.h"
#include "texttools/wPrefixSuffixSettings.h"
#include "texttools/wTextReplace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SnippetCommands = SnippetWindow;

// Tests address these rows by index and by character offset, so changing a text or the order
// breaks expectations far from here. For example, positions 6 to 10 of "alpha text" are the word
// "text". The rows carry one, two and no tags.
const QList<Seed> threeSnippets = {
    {"Alpha", "alpha text", "14", {"red"}},
    {"Beta", "beta text", "", {"blue", "green"}},
    {"Gamma", "gamma text", "", {}},
};

// A file that cannot be opened gives the same empty array as an empty file, so a missing export
// shows up as a failed comparison in the caller.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The typed text is still unsaved when the command runs, so finding it under ids[0] proves that it
// was saved to the old snippet before the selection moved. Preview mode is switched on first so
// that the later check for page 0 shows a real change of page.
TEST_F(SnippetCommands, NewSnippetSettlesTheEditThenAddsSelectsAndLoadsAnEmptySnippet) {
    open(threeSnippets);
    typeInEditor(QStringLiteral(" edited"));
    ASSERT_TRUE(choose(QStringLiteral("ViewPreviewMode")));
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));

    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text edited"));
    EXPECT_EQ(titles(), QStringList({"Alpha", "Beta", "Gamma", "New Snippet"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 3);
    EXPECT_EQ(w->lastSelectedRow, 3);
    EXPECT_EQ(w->currentTitle, QStringLiteral("New Snippet"));
    EXPECT_EQ(w->ppEditors->currentIndex(), 0) << "the edit page comes to the front";
    EXPECT_EQ(w->tSnippet->toPlainText(), QString());
    EXPECT_TRUE(w->tTagEntry->isEnabled());
    EXPECT_EQ(w->lTagEntries->topLevelItemCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w->tSnippet);
    EXPECT_EQ(w->editorTextSize(), 12) << "the preference's size, not the new row's empty one";
    EXPECT_FALSE(w->ContentsChanged());

    // Typing and saving once more shows that the editor now belongs to the new row. The size 12,
    // which came from the preference, is stored with the text only at this point.
    typeInEditor(QStringLiteral("fresh"));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(w->currentSnippetID).text, QStringLiteral("fresh"));
    EXPECT_EQ(stored(w->currentSnippetID).styledText, QStringLiteral("12"));
    EXPECT_EQ(storedTitles().last(), QStringLiteral("New Snippet"));
}

TEST_F(SnippetCommands, NewSnippetFromSelectionStoresTheSelectedText) {
    open(threeSnippets);
    // choose() returns false when the item cannot be used, which is how the test sees that the
    // command depends on a selection.
    EXPECT_FALSE(choose(QStringLiteral("FileNewSnippetfromSelection"))) << "no selection yet";
    QTextCursor cursor = w->tSnippet->textCursor();
    // The first call sets the anchor and the second moves only the cursor, so characters 6 to 9 of
    // "alpha text" are selected, which is "text".
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    w->tSnippet->setTextCursor(cursor);
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromSelection")));
    EXPECT_EQ(titles().size(), 4);
    EXPECT_EQ(stored(w->currentSnippetID).text, QStringLiteral("text"));
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("text"));
    // The command also leaves the selection on the clipboard. It copies and does not cut, so the
    // source snippet keeps its full text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("text"));
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text"));
}

TEST_F(SnippetCommands, NewSnippetFromAFileStoresItsTextWithoutMarkingTheWindow) {
    open(threeSnippets);
    TempFolder folder;
    // The last two bytes are one letter in UTF-8. The six bytes on disk must therefore become five
    // characters in the snippet; reading them as Latin-1 would give six.
    folder.write(QStringLiteral("notes.txt"), QByteArray("abc\n\xc3\xbc"));

    dialogs.file(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));
    EXPECT_EQ(titles().last(), QStringLiteral("New Snippet"));
    EXPECT_EQ(stored(w->currentSnippetID).text, QStringLiteral("abc\n\u00fc"));
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_FALSE(iconShowsChanges());
    // One entry is recorded per file dialog shown, cancelled ones included. That is why the
    // toolbar's Import, the third dialog of this test, is looked up at index 2 further down.
    ASSERT_EQ(dialogs.nameFilters.size(), 1);
    EXPECT_TRUE(dialogs.nameFilters[0].first().contains(QStringLiteral("*.txt")));
    EXPECT_TRUE(dialogs.nameFilters[0].first().contains(QStringLiteral("*.rtf")));

    // A cancelled dialog adds nothing; the toolbar's Import offers every file.
    dialogs.file({});
    // Choosing the item still succeeds when its dialog is cancelled; only the count of titles
    // tells the difference. Three seeds plus the first import and the toolbar import make five.
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));
    dialogs.file(folder.filePath(QStringLiteral("notes.txt")));
    clickToolbar(QStringLiteral("Import"));
    EXPECT_EQ(titles().size(), 5);
    ASSERT_EQ(dialogs.nameFilters.size(), 3);
    EXPECT_FALSE(dialogs.nameFilters[2].join(QLatin1Char(' ')).contains(QStringLiteral("*.txt")));
    EXPECT_EQ(dialogs.unexpected, 0);

    // The window's own guards are down again: typing counts.
    typeInEditor(QStringLiteral("!"));
    EXPECT_TRUE(w->ContentsChanged());
}

// Pairs a path with the phrase that explains the refusal. The phrase has neither file name nor
// full stop, because the two tests using it build different sentences around it.
struct Unreadable {
    QString file;
    QString reason; // as the messages give it
};

// Where the test's user cannot read a file of mode 000 (root can), a file of its own; and one that opens but fails
// on its first read, whoever reads it.
QList<Unreadable> unreadableFiles(const TempFolder& folder) {
    QList<Unreadable> files;
    const QString closed = folder.filePath(QStringLiteral("closed.txt"));
    folder.write(QStringLiteral("closed.txt"), "kept from us");
    // chmod alone proves nothing for root, who can read the file anyway, so access() decides
    // whether the file is listed. The result has one or two entries, and callers must derive their
    // expectations from it instead of assuming a fixed count.
    if (::chmod(QFile::encodeName(closed).constData(), 0) == 0 && ::access(QFile::encodeName(closed), R_OK) != 0)
        files.append({closed, QStringLiteral("cannot be read (%1)").arg(qt_error_string(EACCES))});
    // This file opens normally, but reading from offset 0 asks for memory that is not mapped, so
    // the first read fails with EIO. It covers the failure after a successful open.
    files.append({QStringLiteral("/proc/self/mem"), QStringLiteral("cannot be read (%1)").arg(qt_error_string(EIO))});
    return files;
}

// /proc/self/pagemap says it is empty and reads on for hundreds of gigabytes.
TEST_F(SnippetCommands, AFileThatCannotBeReadOrReadsPastTheLimitIsRefusedWithWhy) {
    open(threeSnippets);
    TempFolder folder;
    const QString endless = QStringLiteral("/proc/self/pagemap");
    // The reported size has to be 0 for this test to mean anything: a check of the size alone
    // would let the file through, so the limit must also hold for the bytes actually read.
    ASSERT_EQ(QFileInfo(endless).size(), 0);
    QStringList expected{
        QStringLiteral("Import Error\n\n\"pagemap\" is larger than 50 MB, so it cannot become a snippet.")};
    QStringList files{endless};
    // Paths and messages are appended in step, because the recorded messages are compared as one
    // ordered list. Only the file name appears in these messages, not the whole path.
    for (const Unreadable& unreadable : unreadableFiles(folder)) {
        files << unreadable.file;
        expected << QStringLiteral("Import Error\n\n\"%1\" %2, so it cannot become a snippet.")
                        .arg(QFileInfo(unreadable.file).fileName(), unreadable.reason);
    }
    // as_const keeps the range loop from detaching the shared Qt list.
    for (const QString& file : std::as_const(files)) {
        dialogs.file(file);
        ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));
    }
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(messages.messages, expected);
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_F(SnippetCommands, FilesOnTheCommandLineBecomeSnippetsOrAreNamedWithWhyTheyWereSkipped) {
    TempFolder folder;
    folder.write(QStringLiteral("plain"), "from the command line");
    // Opening a pipe for reading normally waits for a writer, and there is none here. The start
    // must recognise the pipe by its type before opening it, or this test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    {
        // The inner scope closes the file before the app looks at it.
        QFile large(folder.filePath(QStringLiteral("large.log")));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // resize() sets the length without the test having to produce the content. The result is
        // 52,428,801 bytes, one more than 50 times 1024 times 1024, so it is the smallest size
        // that must be refused.
        ASSERT_TRUE(large.resize(50LL * 1024 * 1024 + 1));
    }
    // The files have to be passed to start(), so this test creates the App itself instead of
    // calling open(). The empty function makes a request to quit do nothing.
    app = std::make_unique<App>();
    app->quitApplication = [] {
    };
    const QList<Unreadable> unreadable = unreadableFiles(folder);
    QStringList files{folder.filePath(QStringLiteral("plain")),
                      folder.filePath(QStringLiteral("pipe.txt")),
                      folder.path(),
                      folder.filePath(QStringLiteral("missing.txt")),
                      folder.filePath(QStringLiteral("large.log")),
                      QStringLiteral("/proc/self/pagemap")};
    for (const Unreadable& file : unreadable)
        files << file.file;
    app->start(files);
    w = mainWindow::instanceIfOpen();
    ASSERT_NE(w, nullptr);
    // The library starts without seeds, so the single title shows that just the plain file was
    // taken in and that the refused ones left no empty rows behind.
    EXPECT_EQ(titles(), QStringList({"New Snippet"}));
    EXPECT_EQ(stored(w->currentSnippetID).text, QStringLiteral("from the command line"));
    // The others are named in one message, each with its reason; the file that reads on without end and those
    // that cannot be read too.
    QString expected =
        QStringLiteral("%1 files were not opened\n\n\"%2\" is not a document.\n\"%3\" is a folder.\n"
                       "\"%4\" does not exist.\n\"%5\" is larger than 50 MB.\n"
                       "\"/proc/self/pagemap\" is larger than 50 MB.")
            .arg(QString::number(5 + unreadable.size()), folder.filePath(QStringLiteral("pipe.txt")), folder.path(),
                 folder.filePath(QStringLiteral("missing.txt")), folder.filePath(QStringLiteral("large.log")));
    // The lines follow the order in which the files were passed. Five refusals are fixed, so the
    // count in the heading is 6 when only the failing read is listed and 7 when the closed file is
    // listed too.
    for (const Unreadable& file : unreadable)
        expected += QStringLiteral("\n\"%1\" %2.").arg(file.file, file.reason);
    EXPECT_EQ(messages.messages, QStringList{expected});
}

// The copy must contain the text typed just before, so the edit has to be saved before the row is
// copied. The copy goes to the end of the list with the same title and tags but an ID of its own.
TEST_F(SnippetCommands, DuplicateSettlesTheEditAndSelectsTheCopy) {
    open(threeSnippets);
    clickRow(1);
    typeInEditor(QStringLiteral(" changed"));
    ASSERT_TRUE(choose(QStringLiteral("FileDuplicate")));
    EXPECT_EQ(titles(), QStringList({"Alpha", "Beta", "Gamma", "Beta"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 3);
    EXPECT_NE(w->currentSnippetID, ids[1]);
    EXPECT_EQ(stored(ids[1]).text, QStringLiteral("beta text changed"));
    const SnippetContent copy = stored(w->currentSnippetID);
    EXPECT_EQ(copy.text, QStringLiteral("beta text changed"));
    EXPECT_EQ(copy.tags, stored(ids[1]).tags);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("beta text changed"));
    EXPECT_FALSE(w->ContentsChanged());
}

TEST_F(SnippetCommands, DeleteAsksThenRemovesTheSnippetAndSelectsTheRowInItsPlace) {
    // The column "selected" is the row expected afterwards, with -1 for none. Deleting row 1 of
    // three moves Gamma up into row 1; deleting the last row, 2, falls back to row 1; deleting the
    // only row leaves nothing to select.
    const struct {
        const char* name;
        int seeds;
        int row;
        const char* answer;
        QStringList titles;
        int selected;
        const char* editor;
    } cases[] = {
        {"middle row", 3, 1, "Delete", {"Alpha", "Gamma"}, 1, "gamma text"},
        {"last row", 3, 2, "Delete", {"Alpha", "Beta"}, 1, "beta text"},
        {"only row", 1, 0, "Delete", {}, -1, ""},
        {"cancelled", 3, 1, "Cancel", {"Alpha", "Beta", "Gamma"}, 1, "beta text unsaved"},
        {"escaped", 3, 1, "Escape", {"Alpha", "Beta", "Gamma"}, 1, "beta text unsaved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(threeSnippets.mid(0, c.seeds));
        const QStringList seeded = ids;
        clickRow(c.row);
        typeInEditor(QStringLiteral(" unsaved"));
        const bool cancelled = QByteArray(c.answer) != "Delete";
        // Escape is sent as a key press because it is not a button of the box. It has to end the
        // same way as Cancel: the snippet and the unsaved typing both stay.
        if (QByteArray(c.answer) == "Escape")
            dialogs.leave([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        else
            dialogs.button(QString::fromLatin1(c.answer));
        ASSERT_TRUE(choose(QStringLiteral("FileDeleteSnippet")));
        EXPECT_EQ(dialogs.questions, QStringList({"Do you want to delete selected row? / This action cannot be undone "
                                                  "and the snippet will be lost."}));
        EXPECT_EQ(titles(), c.titles);
        EXPECT_EQ(storedTitles(), c.titles);
        EXPECT_EQ(w->lEntries->ListIndex(), c.selected);
        EXPECT_EQ(w->tSnippet->toPlainText(), QString::fromLatin1(c.editor));
        EXPECT_EQ(w->ContentsChanged(), cancelled);
        // For an ID that no longer exists, stored() is expected to give an empty text. In the
        // cancelled cases the seed text comes back, since asking must not save the edit.
        EXPECT_EQ(stored(seeded[c.row]).text,
                  cancelled ? QString::fromLatin1(threeSnippets[c.row].text.toLatin1()) : QString())
            << "a deleted snippet's edit is dropped, a kept one's is not saved";
        // With no row left there is no snippet to receive typing, so the editor must be disabled.
        if (c.selected < 0) {
            EXPECT_FALSE(w->tSnippet->isEnabled());
        }
        // The app is stopped before its library folder is removed, so that the next case seeds a
        // fresh one. The questions are cleared because the whole list is compared in each case.
        stopApp();
        dialogs.questions.clear();
        QDir(libraryFolder()).removeRecursively();
    }
}

// A later start hands its file over while the question is up: the new snippet is shown under it.
TEST_F(SnippetCommands, DeleteRemovesTheSnippetItAskedAboutWhateverIsShownWhenAnswered) {
    open(threeSnippets);
    TempFolder folder;
    folder.write(QStringLiteral("handed.txt"), QByteArray("handed text"));
    clickRow(0);
    QString handedID;
    // This runs while the question is open, inside the choose() call below. The import changes the
    // current snippet before Delete is clicked, so a deletion that looked up the current snippet
    // only after the answer would remove the wrong one.
    dialogs.leave([&](QWidget* box) {
        w->importFile(folder.filePath(QStringLiteral("handed.txt")));
        handedID = w->currentSnippetID;
        for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons()) {
            if (button->text() == QLatin1String("Delete"))
                button->click();
        }
    });
    ASSERT_TRUE(choose(QStringLiteral("FileDeleteSnippet")));
    // These two checks confirm that the callback ran and that the import really switched snippets.
    // Without that, the rest would only test an ordinary deletion.
    ASSERT_FALSE(handedID.isEmpty());
    ASSERT_NE(handedID, ids[0]);

    EXPECT_EQ(storedTitles(), QStringList({"Beta", "Gamma", "New Snippet"})) << "alpha is gone, the new one stays";
    EXPECT_EQ(titles(), storedTitles());
    EXPECT_EQ(stored(handedID).text, QStringLiteral("handed text"));
    EXPECT_EQ(w->currentSnippetID, handedID);
    // The imported snippet was added as row 3 and moves to row 2 once Alpha, above it, is gone.
    // The selection has to follow the snippet and not the old row number.
    EXPECT_EQ(w->lEntries->ListIndex(), 2);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("handed text"));
    EXPECT_TRUE(w->tSnippet->isEnabled());

    // Still the new snippet's editor: an edit is saved to it.
    typeInEditor(QStringLiteral("!"));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(handedID).text, QStringLiteral("handed text!"));
    EXPECT_EQ(messages.messages, QStringList());
}

// A command that asks first acts on the text it asked about: when another snippet is shown before the answer (a
// file handed over, here with a text of its own or with the very text asked about), nothing is changed and the user
// is told.
TEST_F(SnippetCommands, AnAskingCommandLeavesTheTextAloneWhenAnotherSnippetIsShownBeforeTheAnswer) {
    // Each entry holds a menu item, the name of the dialog it opens and a function that fills in
    // and confirms that dialog. The answers are valid ones, so an unchanged text cannot be
    // explained by a cancelled dialog.
    const struct {
        const char* item;
        const char* dialog;
        std::function<void(QWidget*)> answer;
    } commands[] = {
        {"RepeatLineWithSubstitution", "wTextReplace",
         [](QWidget* dialog) {
             auto* prompt = static_cast<wTextReplace*>(dialog);
             prompt->tText->setText(QStringLiteral("BAZ"));
             QTest::keyClick(prompt->tText, Qt::Key_Return);
         }},
        {"TextConcatLines", "wConcatLines",
         [](QWidget* dialog) {
             auto* settings = static_cast<wConcatLines*>(dialog);
             settings->tConcatenation->setText(QStringLiteral(" + "));
             settings->PushButton1->click();
         }},
        {"TextAddRemoveLineNumbers\u2026", "wNumberLinesSettings",
         [](QWidget* dialog) {
             static_cast<wNumberLinesSettings*>(dialog)->bOk->click();
         }},
        {"TextPrefixSuffi", "wPrefixSuffixSettings",
         [](QWidget* dialog) {
             auto* settings = static_cast<wPrefixSuffixSettings*>(dialog);
             settings->cbPrefix->setChecked(true);
             settings->tPrefix->setText(QStringLiteral("> "));
             settings->PushButton1->click();
         }},
    };
    const QString asked = QStringLiteral("first line\nsecret bar");
    // In the second case both snippets hold the same text, so comparing the text before and after
    // the question is not enough to notice the switch. The command has to know which snippet it
    // asked about.
    const struct {
        const char* name;
        QString handed;
    } handOvers[] = {
        {"a text of its own", QStringLiteral("handed\nover")},
        {"the same text", asked},
    };
    TempFolder folder;
    for (const auto& command : commands) {
        for (const auto& handOver : handOvers) {
            SCOPED_TRACE(std::string(command.item) + ", " + handOver.name);
            open({{"Alpha", asked, "", {}}, {"Beta", "beta text", "", {}}});
            folder.write(QStringLiteral("handed.txt"), handOver.handed.toUtf8());
            clickRow(0);
            QTextCursor cursor = w->tSnippet->textCursor();
            // The text has 21 characters, so positions 18 to 21 select the final "bar".
            cursor.setPosition(asked.size() - 3);
            cursor.setPosition(asked.size(), QTextCursor::KeepAnchor);
            w->tSnippet->setTextCursor(cursor);
            QString handedID;
            // The import comes before the answer, so by the time the dialog closes the editor
            // already shows the other snippet. Both snippets are checked afterwards, because a
            // late change could land in either one.
            dialogs.act(QString::fromLatin1(command.dialog), [&](QWidget* dialog) {
                w->importFile(folder.filePath(QStringLiteral("handed.txt")));
                handedID = w->currentSnippetID;
                command.answer(dialog);
            });
            ASSERT_TRUE(choose(QString::fromUtf8(command.item)));
            EXPECT_TRUE(dialogs.allAnswered());
            ASSERT_FALSE(handedID.isEmpty());

            EXPECT_EQ(stored(ids[0]).text, asked);
            EXPECT_EQ(stored(handedID).text, handOver.handed);
            EXPECT_EQ(w->currentSnippetID, handedID);
            EXPECT_EQ(TextCommands::editorText(w->tSnippet), handOver.handed);
            EXPECT_FALSE(w->ContentsChanged());
            EXPECT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages.value(0).contains(QStringLiteral("nothing was changed")))
                << messages.messages.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(dialogs.unexpected, 0);

            // Each of the eight combinations of command and handed text needs a library and a
            // message list of its own. The app is stopped first because it uses the folder being
            // removed.
            stopApp();
            messages.messages.clear();
            QDir(libraryFolder()).removeRecursively();
        }
    }
}

TEST_F(SnippetCommands, EveryToolbarItemSettlesThePendingEditFirst) {
    open(threeSnippets);
    const QStringList captions = {"Add", "Import", "Shell", "Tag Editor", "Expander", "Search"};
    for (const QString& caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        // The ID is read again in each pass because Add makes its new snippet the current one.
        // From then on the typing belongs to that snippet.
        const QString id = w->currentSnippetID;
        typeInEditor(QStringLiteral("+"));
        const QString edited = w->tSnippet->toPlainText();
        // Answers are queued only for the items that open a dialog. The file dialog is cancelled,
        // so Import adds no row and the final count is the three seeds plus the one from Add.
        if (caption == QLatin1String("Import"))
            dialogs.file({});
        if (caption == QLatin1String("Tag Editor"))
            dialogs.close(QStringLiteral("wTagEditor"));
        if (caption == QLatin1String("Expander"))
            dialogs.close(QStringLiteral("wExpandTextEditor"));
        clickToolbar(caption);
        EXPECT_EQ(stored(id).text, edited);
        EXPECT_FALSE(w->ContentsChanged());
    }
    EXPECT_EQ(titles().size(), 4) << "only Add adds a snippet";
    EXPECT_EQ(dialogs.unexpected, 0);
}

TEST_F(SnippetCommands, CloseWindowSettlesTheEditThenClosesAndQuits) {
    open(threeSnippets);
    typeInEditor(QStringLiteral(" last words"));
    ASSERT_TRUE(choose(QStringLiteral("FileCloseWindow")));
    // Deferred deletions normally wait for the event loop, which does not run between these lines.
    // Delivering them here destroys the window, so that the check for no open instance can hold.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text last words"));
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(SnippetCommands, ExportsWriteTheChosenFiles) {
    QList<Seed> seeds = threeSnippets;
    // The slash cannot be part of a file name, and the suggested name is expected to have a hyphen
    // in its place: "Notes/2024" becomes "Notes-2024".
    seeds[1].title = QStringLiteral("Notes/2024");
    seeds[1].text = QStringLiteral("# Heading\n\nSome **bold** text");
    open(seeds);
    TempFolder folder;
    clickRow(1);
    typeInEditor(QStringLiteral(" and more"));

    dialogs.file(folder.filePath(QStringLiteral("all.txt")));
    ASSERT_TRUE(choose(QStringLiteral("ExportAllAsText")));
    const QByteArray text = readFile(folder.filePath(QStringLiteral("all.txt")));
    EXPECT_TRUE(text.contains("Alpha") && text.contains("Gamma")) << text.toStdString();
    EXPECT_TRUE(text.contains("Some **bold** text and more")) << "the edit was settled first";

    dialogs.file(folder.filePath(QStringLiteral("all.json")));
    ASSERT_TRUE(choose(QStringLiteral("ExportAllJSON")));
    const QJsonObject json = QJsonDocument::fromJson(readFile(folder.filePath(QStringLiteral("all.json")))).object();
    EXPECT_EQ(json.value(QStringLiteral("Snippets")).toArray().size(), 3);

    dialogs.file(folder.filePath(QStringLiteral("one.html")));
    ASSERT_TRUE(choose(QStringLiteral("ExportHTML")));
    // The HTML export renders the Markdown, turning **bold** into a b element, while the text
    // exports keep the asterisks as typed.
    EXPECT_TRUE(readFile(folder.filePath(QStringLiteral("one.html"))).contains("<b>bold</b>"));

    dialogs.file(folder.filePath(QStringLiteral("one.txt")));
    ASSERT_TRUE(choose(QStringLiteral("ExportSelectedAs\u2026Text")));
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("one.txt"))),
              QByteArray("# Heading\n\nSome **bold** text and more"));

    // Names are recorded in the order of the dialogs. The two exports of the whole library suggest
    // fixed names, and the two of a single snippet suggest its title.
    EXPECT_EQ(dialogs.suggestedNames,
              QStringList({"Snippets as Text", "Snippets as JSON", "Notes-2024", "Notes-2024"}));

    // A cancelled dialog writes nothing.
    dialogs.file({});
    ASSERT_TRUE(choose(QStringLiteral("ExportAllAsText")));
    // The four files are the ones written above; the cancelled export must not add a fifth.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(dialogs.unexpected, 0);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(SnippetCommands, RenderedExportsGoThroughTheConvertersAndTakeTheirExtension) {
    // GTEST_SKIP leaves the test at once and reports it as skipped, so a machine without the
    // converters does not count as a failure.
    if (QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty())
        GTEST_SKIP() << "needs wkhtmltopdf and pandoc";
    open(threeSnippets);
    TempFolder folder;
    // "chosen" is what the user enters and "written" is the file expected on disk. "alpha.pdf" is
    // kept as it is, while "alpha" gains .rtf or .docx. The start of the content shows the real
    // format; a Word document is a zip archive and so begins with PK.
    const struct {
        const char* item;
        const char* chosen;
        const char* written;
        QByteArray start;
    } cases[] = {
        {"ExportSelectedAs\u2026PDF", "alpha.pdf", "alpha.pdf", "%PDF-"},
        {"ExportSelectedAs\u2026RTF", "alpha", "alpha.rtf", "{\\rtf"},
        {"ExportSelectedAs\u2026Word", "alpha", "alpha.docx", "PK\x03\x04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        dialogs.file(folder.filePath(QString::fromLatin1(c.chosen)));
        ASSERT_TRUE(choose(QString::fromUtf8(c.item)));
        // A file missing under the expected name reads as empty and fails this check as well, so
        // it covers both the name and the format.
        EXPECT_TRUE(readFile(folder.filePath(QString::fromLatin1(c.written))).startsWith(c.start));
    }
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(SnippetCommands, AnExportThatCannotBeWrittenSaysSo) {
    open(threeSnippets);
    TempFolder folder;
    // The folder has to exist before it is locked. The lock object is a local of the test, so it
    // stays alive through both exports.
    QDir().mkpath(folder.filePath(QStringLiteral("locked")));
    ReadOnly readOnly({folder.filePath(QStringLiteral("locked"))});
    for (const char* item : {"ExportAllAsText", "ExportSelectedAs\u2026Text"}) {
        SCOPED_TRACE(item);
        messages.messages.clear();
        dialogs.file(folder.filePath(QStringLiteral("locked/out.txt")));
        ASSERT_TRUE(choose(QString::fromUtf8(item)));
        EXPECT_EQ(messages.messages,
                  QStringList({"Export Error\n\nThe export could not be written to the chosen file."}));
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("locked/out.txt"))));
    }
}

TEST_F(SnippetCommands, AnExportThatFindsTheDiskFullSaysSoAndLeavesNoFile) {
    open(threeSnippets);
    TempFolder folder;
    for (const char* item : {"ExportSelectedAs\u2026Text", "ExportHTML", "ExportAllAsText"}) {
        SCOPED_TRACE(item);
        messages.messages.clear();
        dialogs.file(folder.filePath(QStringLiteral("out.txt")));
        {
            // The inner scope limits the simulated full disk to the export itself, so it is over
            // before the results are checked.
            DiskFull full(8);
            ASSERT_TRUE(choose(QString::fromUtf8(item)));
        }
        EXPECT_EQ(messages.messages,
                  QStringList({"Export Error\n\nThe export could not be written to the chosen file."}));
        // Hidden files are listed too, so a leftover temporary file whose name begins with a dot
        // would also fail the test.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST_F(SnippetCommands, SendEmailPutsTheWholeEditorTextIntoTheMailBody) {
    open(threeSnippets);
    const FakeLauncher launcher;
    // Many of these characters have a meaning in a link: an unescaped & would start another query
    // item and # would cut the body off. The line break, quotes and accented letters must survive
    // the encoding as well.
    const QString text = QStringLiteral("alpha text with spaces & more?\nline #2 + 100% \u00e9t\u00e9 -x 'q' \"d\"");
    w->tSnippet->setPlainText(text);
    // The opener's complaints are its own business: they would carry the text into the session's log.
    const QByteArray printed = outputDuring([&] {
        // An ASSERT inside a lambda leaves only the lambda, not the test, so the number of links
        // is asserted again below before the first one is used. Waiting in here also captures what
        // is printed until the link arrives.
        ASSERT_TRUE(choose(QStringLiteral("SnippetSendEmail")));
        ASSERT_TRUE(launcher.waitFor(1));
    });
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(launcher.links().size(), 1);
    // Strict mode makes the URL invalid if the link contains characters that should have been
    // encoded, instead of quietly repairing them.
    const QUrl url = QUrl::fromEncoded(launcher.links().first().toLatin1(), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << launcher.links().first().toStdString();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(url.path().isEmpty()) << "no address";
    const QUrlQuery query(url);
    // A single query item shows that the & in the text did not split the body.
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), text);
    EXPECT_FALSE(printed.contains("alpha")) << printed.toStdString();
}

TEST_F(SnippetCommands, SendEmailWithoutAMailProgramIsToldInAWindowAndPrintsNothingOfTheText) {
    open(threeSnippets);
    const FakeLauncher none(false);
    // The marker is a word that can come only from the snippet, so finding it in the captured
    // output would mean that the text was printed.
    w->tSnippet->setPlainText(QStringLiteral("private-marker text"));
    const QByteArray printed = outputDuring([&] { ASSERT_TRUE(choose(QStringLiteral("SnippetSendEmail"))); });
    EXPECT_EQ(messages.messages, QStringList(QStringLiteral("Mail Error\n\nThe mail program could not be opened.")));
    EXPECT_FALSE(printed.contains("private-marker")) << printed.toStdString();
}

TEST_F(SnippetCommands, ANewSnippetTheLibraryRefusesWritesNothingAnywhere) {
    open(threeSnippets);
    // The trigger makes each insert into the snippets table fail while reading and updating still
    // work. The failure therefore strikes at the moment a new row is created, after the command
    // has already begun.
    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral(
        "create trigger refuseNew before insert on snippets begin select raise(abort, 'refused'); end")));
    TempFolder folder;
    folder.write(QStringLiteral("file.txt"), "file text");
    const QString snippetError = QStringLiteral("Snippet Error\n\nThe new snippet could not be created.");

    QTextCursor cursor = w->tSnippet->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    w->tSnippet->setTextCursor(cursor);
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromSelection")));

    dialogs.file(folder.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippetfromFile\u2026")));

    // A drop on the list is the third way to create a snippet here, after the selection and the
    // file. All three must end in the same message.
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    ASSERT_TRUE(dropOnList(&data));

    EXPECT_EQ(messages.messages, QStringList(3, snippetError));
    EXPECT_EQ(titles(), QStringList({"Alpha", "Beta", "Gamma"}));
    // The old snippet must stay current and its editor untouched, because a half-finished switch
    // would send the next edit to a row that does not exist.
    EXPECT_EQ(w->currentSnippetID, ids[0]);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("alpha text"));
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text"));
    EXPECT_FALSE(w->ContentsChanged());
    // Both flags must be down again after the failure. The typing below confirms it from outside,
    // since an edit has to mark the window as changed.
    EXPECT_FALSE(w->importingFile);
    EXPECT_FALSE(w->lEntries->DoingChanges);
    typeInEditor(QStringLiteral("!"));
    EXPECT_TRUE(w->ContentsChanged()) << "typing still counts";
}

} // namespace
