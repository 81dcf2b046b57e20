/*
 * Drives the snippet window with simulated clicks, keys, menu commands and drops, then compares
 * three places that can differ: what the widgets show, what the window holds as current, and what
 * the database has stored. Tests start with open(), which takes the seeds to list; ids then gives
 * the snippet IDs in seed order. Many checks turn on timing, because an edit changes the window at
 * once but reaches the database only with a later save, a move to another row or a command that
 * stores it first. The title tests add expansion records, since a typed title that equals a
 * shortcut is replaced by its text.
 */
#include "SnippetWindowFixture.h"
#include "expansion/wPlaceholdersEditor.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "store/SnippetsDatabase.h"
#include "support/TempFolder.h"
#include "ui/MainMenuBar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using SnippetList = SnippetWindow;

QStringList tagRows(const QTreeWidget* tags) {
    QStringList rows;
    for (int row = 0; row < tags->topLevelItemCount(); ++row)
        rows << tags->topLevelItem(row)->text(0);
    return rows;
}

// The size the editor is expected to fall back to when a snippet has no stored size.
int defaultPointSize() {
    return QApplication::font().pointSize();
}

// Beta has neither a size nor tags, so loading it after Alpha or before Gamma shows whether values
// of the previous snippet are left behind.
const QList<Seed> threeSnippets = {
    {"Alpha", "alpha text", "14", {"red", "blue"}},
    {"Beta", "beta text", "", {}},
    {"Gamma", "gamma text", "20", {"green"}},
};

// Opening selects row 0 and loads it in full: text, size, tags and title. The change marks must
// stay off, or merely looking at a snippet would count as an edit to save.
TEST_F(SnippetList, OpensWithEverySnippetListedAndTheFirstLoaded) {
    open(threeSnippets);
    EXPECT_EQ(titles(), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 0);
    EXPECT_EQ(w->currentSnippetID, ids[0]);
    EXPECT_EQ(w->currentTitle, QStringLiteral("Alpha"));
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("alpha text"));
    EXPECT_EQ(w->editorTextSize(), 14);
    EXPECT_EQ(w->tSnippet->font().pointSize(), 14);
    EXPECT_EQ(tagRows(w->lTagEntries), QStringList({"red", "blue"}));
    EXPECT_TRUE(w->tSnippet->isEnabled());
    EXPECT_TRUE(w->tTagEntry->isEnabled());
    EXPECT_FALSE(w->ContentsChanged()) << "loading is not an edit";
    EXPECT_FALSE(iconShowsChanges());
    EXPECT_EQ(w->lEntries->sizeHintForRow(0), 25);
}

TEST_F(SnippetList, AnEmptyLibraryLeavesNothingSelectedAndTheEditorDisabled) {
    open();
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(w->lEntries->ListIndex(), -1);
    for (QWidget* control :
         {static_cast<QWidget*>(w->tSnippet), static_cast<QWidget*>(w->tTagEntry), static_cast<QWidget*>(w->bAddTag),
          static_cast<QWidget*>(w->bDeleteTag), static_cast<QWidget*>(w->lTagEntries)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // The empty editor is drawn as disabled too, not as a white box waiting for text.
    const QPalette colors = w->tSnippet->palette();
    // The pixel check below proves something only if the two base colours differ in the current
    // palette.
    ASSERT_NE(colors.color(QPalette::Disabled, QPalette::Base), colors.color(QPalette::Active, QPalette::Base));
    // The editor has no text, so the pixel in the middle shows the background as it is really
    // drawn, not just as the palette describes it.
    const QImage drawn = w->tSnippet->viewport()->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2),
              colors.color(QPalette::Disabled, QPalette::Base));
    // Return with no row selected passes on and starts nothing.
    w->lEntries->setFocus();
    QTest::keyClick(w->lEntries, Qt::Key_Return);
    EXPECT_FALSE(w->lEntries->isEditingTitle());
}

TEST_F(SnippetList, ClicksArrowsAndControlArrowsLoadEachSnippetWithItsSizeAndTags) {
    open(threeSnippets);
    clickRow(1);
    EXPECT_EQ(w->currentSnippetID, ids[1]);
    EXPECT_EQ(w->lastSelectedRow, 1);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("beta text"));
    // Beta's empty size string reads as 0, and 0 means the application's default font size rather
    // than a font of size 0.
    EXPECT_EQ(w->editorTextSize(), 0) << "a snippet never saved with a size";
    EXPECT_EQ(w->tSnippet->font().pointSize(), defaultPointSize());
    EXPECT_TRUE(tagRows(w->lTagEntries).isEmpty());

    QTest::keyClick(w->lEntries, Qt::Key_Down);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("gamma text"));
    EXPECT_EQ(w->editorTextSize(), 20);
    EXPECT_EQ(tagRows(w->lTagEntries), QStringList({"green"}));

    // Control with an arrow jumps to the end of the list instead of moving one row: from row 2 it
    // goes up to row 0, and then from row 0 down to row 2, passing over row 1 both times.
    QTest::keyClick(w->lEntries, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w->lEntries->ListIndex(), 0);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("alpha text"));
    QTest::keyClick(w->lEntries, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(w->lEntries->ListIndex(), 2);
    EXPECT_EQ(w->currentSnippetID, ids[2]);
    EXPECT_FALSE(w->ContentsChanged());
}

TEST_F(SnippetList, SelectingTheSnippetAlreadyInTheEditorReloadsAndSavesNothing) {
    open(threeSnippets);
    typeInEditor(QStringLiteral(" more"));
    ASSERT_TRUE(w->ContentsChanged());
    // Row 0 is already in the editor. Treating this click as a change of snippet would either
    // store the typed " more" or replace it with the stored text, and both are ruled out below.
    clickRow(0);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("alpha text more"));
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text"));
}

TEST_F(SnippetList, TitlesAreEditedInPlaceAndStoredWithTheNextSave) {
    QList<Seed> seeds = threeSnippets;
    open(seeds);
    // An expansion is made in two steps: an empty record is created first, then filled in using
    // the id returned as the second part of the result.
    const auto expansion = app->database->newExpansionRecord();
    ASSERT_TRUE(expansion);
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Sig"), QStringLiteral("sg"),
                                                     QStringLiteral("Kind regards"), QStringLiteral("-1"),
                                                     expansion->second));
    // Each row opens the title in another way and also covers another outcome: plain text is kept,
    // an empty title becomes "New Snippet", and the shortcut sg becomes its expansion.
    const struct {
        const char* how;
        const char* typed;
        const char* title;
    } cases[] = {
        {"return", "Renamed", "Renamed"},
        {"double-click", "", "New Snippet"},
        {"menu", "sg", "Kind regards"},
    };
    // Holds the title stored by the round before: "Alpha" in the first round, "Renamed" in the
    // second and "New Snippet" in the third.
    QString previous = QStringLiteral("Alpha");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The previous round ended on row 1, so row 0 has to be loaded again before its title is
        // edited.
        clickRow(0);
        const QString how = QString::fromLatin1(c.how);
        if (how == QLatin1String("return")) {
            w->lEntries->setFocus();
            QTest::keyClick(w->lEntries, Qt::Key_Return);
        } else if (how == QLatin1String("double-click")) {
            const QRect cell = w->lEntries->visualRect(w->lEntries->entries()->index(0));
            QTest::mouseDClick(w->lEntries->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            ASSERT_TRUE(choose(QStringLiteral("SnippetEditTitle")));
        }
        ASSERT_TRUE(w->lEntries->isEditingTitle());
        auto* editor = w->lEntries->findChild<QLineEdit*>(QStringLiteral("titleEditor"));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Typing an empty string sends no keys and would leave the selected title in place, so it
        // is deleted explicitly.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        // While the field is open the title is taken as typed, so it can be empty or the bare
        // shortcut; the default and the expansion come in only when the edit is closed.
        EXPECT_EQ(w->currentTitle, QString::fromLatin1(c.typed)) << "the title follows each key";
        EXPECT_TRUE(w->ContentsChanged());
        EXPECT_TRUE(iconShowsChanges());
        QTest::keyClick(editor, Qt::Key_Return);
        // The field may close only after events have been processed, so its end is waited for
        // rather than expected at once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->lEntries->isEditingTitle(); }));
        EXPECT_EQ(titles().first(), QString::fromLatin1(c.title));
        EXPECT_EQ(w->currentTitle, QString::fromLatin1(c.title));
        EXPECT_EQ(storedTitle(ids[0]), previous) << "not stored before the next save";
        // Leaving the row is what stores the pending title, with no explicit save.
        clickRow(1);
        EXPECT_EQ(storedTitle(ids[0]), QString::fromLatin1(c.title));
        EXPECT_EQ(titles().first(), QString::fromLatin1(c.title));
        previous = QString::fromLatin1(c.title);
    }
}

TEST_F(SnippetList, ATitleEditLeftUnchangedOrCancelledKeepsTheTitleWhateverItsLength) {
    // QLineEdit cuts its text at 32767 characters by default, so 40000 shows whether the title
    // field raises that limit.
    const QString longTitle = QString(40000, QLatin1Char('L'));
    open({{"td", "first", "", {}}, {longTitle, "second", "", {}}});
    const auto expansion = app->database->newExpansionRecord();
    ASSERT_TRUE(expansion);
    // The existing title "td" is itself a shortcut. Expanding on every Return, even when nothing
    // was typed, would turn it into "Notes" and a date.
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Notes"), QStringLiteral("td"),
                                                     QStringLiteral("Notes {date}"), QStringLiteral("-1"),
                                                     expansion->second));
    const struct {
        const char* name;
        const char* typed;
        Qt::Key closingKey;
    } cases[] = {
        {"return without typing", "", Qt::Key_Return},
        {"escape", "", Qt::Key_Escape},
        {"escape after typing", "x", Qt::Key_Escape},
    };
    // Return on the selected row; the field that opens (closed ones may linger until deleted).
    const auto openTitle = [this](int row) -> QLineEdit* {
        // Return acts on the selected row of the focused list, so the row is clicked and the focus
        // set first.
        clickRow(row);
        w->lEntries->setFocus();
        QTest::keyClick(w->lEntries, Qt::Key_Return);
        for (auto* field : w->lEntries->findChildren<QLineEdit*>(QStringLiteral("titleEditor"))) {
            if (field->isVisible())
                return field;
        }
        return nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* editor = openTitle(0);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, c.closingKey);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->lEntries->isEditingTitle(); }));
        EXPECT_EQ(titles().first(), QStringLiteral("td"));
        EXPECT_EQ(w->currentTitle, QStringLiteral("td"));
        // Gives the save a real change to store. If the closed title edit had left a wrong title
        // behind, it would be written now and show up in the next check.
        typeInEditor(QStringLiteral("!"));
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        EXPECT_EQ(storedTitle(ids[0]), QStringLiteral("td"));
    }

    // A title longer than a line field holds by default is neither cut when shown nor when stored.
    QLineEdit* editor = openTitle(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), longTitle.size());
    // Moves the cursor to the end and drops any selection, so the typed x is added to the title
    // instead of replacing it. The result is 40001 characters long.
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    const QString stored = storedTitle(ids[1]);
    EXPECT_EQ(stored.size(), longTitle.size() + 1);
    // A plain truth check keeps a mismatch from printing both very long strings.
    EXPECT_TRUE(stored == longTitle + QLatin1Char('x'));
}

// Opens the first row's title with Return and replaces it by what is typed, leaving the edit open.
void retypeFirstTitle(mainWindow* w, const QString& typed) {
    // Return opens the selected row, so callers select row 0 before calling this.
    w->lEntries->setFocus();
    QTest::keyClick(w->lEntries, Qt::Key_Return);
    ASSERT_TRUE(w->lEntries->isEditingTitle());
    auto* editor = w->lEntries->findChild<QLineEdit*>(QStringLiteral("titleEditor"));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Deleting first matters when typed is empty, because then no further key is sent.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
}

// The title field is still open when the command arrives, so the command itself has to close it
// and settle the title, default or expansion included, before storing. Otherwise the bare "sg" or
// an empty title would reach the database.
TEST_F(SnippetList, AnOpenTitleEditIsCommittedBeforeAddSaveOrNewStoreIt) {
    const struct {
        const char* command;
        const char* typed;
        const char* title;
    } cases[] = {
        {"Add", "", "New Snippet"},    {"FileSave", "", "New Snippet"},    {"FileNewSnippet", "", "New Snippet"},
        {"Add", "sg", "Kind regards"}, {"FileSave", "sg", "Kind regards"}, {"FileNewSnippet", "sg", "Kind regards"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " '" + c.typed + "'");
        // Each round gets a new window and a new library, since the commands leave renamed or
        // added snippets behind.
        open(threeSnippets);
        const auto expansion = app->database->newExpansionRecord();
        ASSERT_TRUE(expansion);
        ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Sig"), QStringLiteral("sg"),
                                                         QStringLiteral("Kind regards"), QStringLiteral("-1"),
                                                         expansion->second));
        clickRow(0);
        retypeFirstTitle(w, QString::fromLatin1(c.typed));
        const QString command = QString::fromLatin1(c.command);
        if (command == QLatin1String("Add"))
            clickToolbar(command);
        else
            ASSERT_TRUE(choose(command));
        EXPECT_EQ(storedTitle(ids[0]), QString::fromLatin1(c.title));
        EXPECT_EQ(titles().first(), QString::fromLatin1(c.title));
        // The app is stopped before its library folder is deleted, and both happen before the next
        // round calls open(), which would otherwise meet the snippets of this round.
        stopApp();
        QDir(libraryFolder()).removeRecursively();
    }
}

// Covers the three ways an expansion can turn out as a title: $1 asks for a value, {date} is
// filled in without asking, and an expansion with empty text leaves the typed shortcut as the
// title.
TEST_F(SnippetList, ATitleTypedAsAShortcutIsExpandedAsTheExpanderWould) {
    open(threeSnippets);
    const auto addExpansion = [this](const QString& shortcut, const QString& text) {
        const auto record = app->database->newExpansionRecord();
        ASSERT_TRUE(record);
        ASSERT_TRUE(
            app->database->updateExpansionRecord(shortcut, shortcut, text, QStringLiteral("-1"), record->second));
    };
    addExpansion(QStringLiteral("greet"), QStringLiteral("Dear $1"));
    addExpansion(QStringLiteral("today"), QStringLiteral("Notes of {date}"));
    addExpansion(QStringLiteral("void"), QString());
    // The expected date uses the default locale's short format, the form {date} has to produce.
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    const struct {
        const char* typed;
        QString title;
        bool asks;
    } cases[] = {
        {"greet", QStringLiteral("Dear Ann"), true},
        {"today", QStringLiteral("Notes of ") + date, false},
        {"void", QStringLiteral("void"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        clickRow(0);
        if (c.asks) {
            // The answer is set up before the title is committed, because committing it is what
            // brings up the dialog.
            dialogs.act(QStringLiteral("wPlaceholdersEditor"), [](QWidget* window) {
                auto* dialog = static_cast<wPlaceholdersEditor*>(window);
                // "Dear $1" has one placeholder, so the table is ready once it has one row. Column
                // 1 of that row takes the value, which gives "Dear Ann".
                ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->lEntries->rowCount() == 1; }));
                dialog->lEntries->item(0, 1)->setText(QStringLiteral("Ann"));
                dialog->bOk->click();
            });
        }
        retypeFirstTitle(w, QString::fromLatin1(c.typed));
        QTest::keyClick(w->lEntries->findChild<QLineEdit*>(QStringLiteral("titleEditor")), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->lEntries->isEditingTitle(); }));
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(titles().first(), c.title);
        EXPECT_EQ(w->currentTitle, c.title);
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
        EXPECT_EQ(storedTitle(ids[0]), c.title);
    }
    // The "today" and "void" rounds prepare no answer, so a dialog appearing there would be
    // counted as unexpected.
    EXPECT_EQ(dialogs.unexpected, 0);
}

// The typed title belongs to the snippet whose row was being edited. Were it settled after the
// selection had moved, "Typed" could end up on the new snippet and Alpha would keep its old title.
TEST_F(SnippetList, MovingToAnotherRowWhileATitleIsOpenStoresTheTypedTitleWithItsSnippet) {
    open(threeSnippets);
    ASSERT_TRUE(choose(QStringLiteral("SnippetEditTitle")));
    auto* editor = w->lEntries->findChild<QLineEdit*>(QStringLiteral("titleEditor"));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The first key replaces the selected text, so no Backspace is needed for a title that is not
    // empty.
    QTest::keyClicks(editor, QStringLiteral("Typed"));
    // A new snippet takes the selection while the title is still open.
    ASSERT_TRUE(choose(QStringLiteral("FileNewSnippet")));
    EXPECT_EQ(storedTitle(ids[0]), QStringLiteral("Typed"));
    EXPECT_EQ(titles(), QStringList({"Typed", "Beta", "Gamma", "New Snippet"}));
    EXPECT_EQ(w->currentTitle, QStringLiteral("New Snippet"));
}

TEST_F(SnippetList, CopyWithTheListFocusedTakesTheEditedTextWhileADragCarriesTheStoredOne) {
    open(threeSnippets);
    typeInEditor(QStringLiteral(" edited"));
    QTextCursor cursor = w->tSnippet->textCursor();
    // Selects characters 2 to 5 so that the copy can be told apart from an ordinary one: the
    // clipboard must get the whole text, and the selection must still be there afterwards.
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    w->tSnippet->setTextCursor(cursor);
    // Known other content, so text left on the clipboard from earlier cannot pass for a successful
    // copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    w->lEntries->setFocus();
    QTest::keyClick(w->lEntries, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha text edited"));
    EXPECT_EQ(w->tSnippet->textCursor().selectionStart(), 2);
    EXPECT_EQ(w->tSnippet->textCursor().selectionEnd(), 5);
    // " edited" has not been saved, so the dragged text comes without it although the copy above
    // has it.
    EXPECT_EQ(w->lEntries->DragRow(0), QStringLiteral("alpha text"));
}

TEST_F(SnippetList, AltClickAndTheContextMenuAskForTheSnippetsOwnWindowAndKeepTheSelection) {
    open(threeSnippets);
    QSignalSpy requests(w, &mainWindow::singleSnippetWindowRequested);
    // An Alt-click asks for row 2 without selecting it: the signal carries Gamma's ID and title
    // while Alpha stays loaded.
    clickRow(2, Qt::AltModifier);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), ids[2]);
    EXPECT_EQ(requests.at(0).at(1).toString(), QStringLiteral("Gamma"));
    EXPECT_EQ(w->lEntries->ListIndex(), 0);
    EXPECT_EQ(w->currentSnippetID, ids[0]);

    // The request count is checked right after sendEvent, so the menu has to be handled while that
    // call is still running. The timer is therefore started first; it finds the open menu and
    // triggers the action by its object name.
    QTimer::singleShot(50, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (auto* open = menu->findChild<QAction*>(QStringLiteral("OpenInSeparateWindow")))
                open->trigger();
            // Closed whether or not the action was found, so a missing action fails the count
            // below instead of leaving the menu open.
            menu->close();
        }
    });
    const QRect cell = w->lEntries->visualRect(w->lEntries->entries()->index(1));
    // The event needs the same point twice, relative to the viewport and in global coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            w->lEntries->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(w->lEntries->viewport(), &event);
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(1).at(0).toString(), ids[1]);
    EXPECT_EQ(w->lEntries->ListIndex(), 0);
}

// The caller owns the returned data. A temporary lives until the end of the full expression, so
// passing filesDrop(...).get() straight to dropOnList is valid during that call.
std::unique_ptr<QMimeData> filesDrop(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    // Desktop file drags carry the paths as text too.
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

// The file is closed when the helper returns, which writes out buffered bytes before a test drops
// the path.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A drop first settles the edit in progress, then adds and selects a new snippet holding the
// dropped text. That snippet exists in the list, but its text is only in the editor until the next
// save.
TEST_F(SnippetList, DroppedTextBecomesANewChangedSnippetThatIsNotYetStored) {
    open(threeSnippets);
    typeInEditor(QStringLiteral("!"));
    // White space around the text is removed and inner spaces are kept. Text made of nothing but
    // white space still creates a snippet, an empty one.
    for (const auto& [text, expected] : {std::pair{"  dropped words\n\n", "dropped words"}, std::pair{" \n\t ", ""}}) {
        SCOPED_TRACE(text);
        auto data = std::make_unique<QMimeData>();
        data->setText(QString::fromLatin1(text));
        ASSERT_TRUE(dropOnList(data.get()));
        EXPECT_EQ(titles().last(), QStringLiteral("New Snippet"));
        EXPECT_EQ(w->lEntries->ListIndex(), titles().size() - 1);
        EXPECT_EQ(w->tSnippet->toPlainText(), QString::fromLatin1(expected));
        EXPECT_TRUE(w->ContentsChanged());
        EXPECT_EQ(stored(w->currentSnippetID).text, QString()) << "not saved yet";
    }
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text!")) << "the edit was settled first";
}

TEST_F(SnippetList, DroppedFilesAndFoldersBecomeStoredSnippetsOfTheirDocumentFilesOnly) {
    open(threeSnippets);
    TempFolder folder;
    const QDir root(folder.path());
    // Creates a folder whose name ends like a document's, so the ending alone must not be enough.
    QDir().mkpath(root.filePath("drop/sub.txt"));
    const QDir inside(root.filePath("drop"));
    writeFile(inside.filePath("a.txt"), "first file");
    writeFile(inside.filePath("b.html"), "<p>page</p>");
    writeFile(inside.filePath("c.png"), "not a document");
    ASSERT_EQ(mkfifo(QFile::encodeName(inside.filePath("d.txt")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(inside.filePath("a.txt"), inside.filePath("e.txt")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), inside.filePath("f.txt")));
    {
        // One byte above 50 MiB. The inner block closes the file before the drop reads the folder.
        QFile large(inside.filePath("g.txt"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.resize(50LL * 1024 * 1024 + 1));
    }
    writeFile(root.filePath("single.c"), "int main;");
    writeFile(root.filePath("picture.png"), "png");

    const int before = int(titles().size());
    EXPECT_FALSE(dropOnList(filesDrop({root.filePath("picture.png")}).get()))
        << "a file of another type is refused, its path text included";
    // Dropped paths are taken in the order given, so single.c comes before the contents of the
    // folder.
    ASSERT_TRUE(dropOnList(filesDrop({root.filePath("single.c"), inside.path()}).get()));

    QStringList texts;
    // Relies on new records being listed after the existing ones: everything from index before
    // onwards came from this drop.
    for (const SnippetListEntry& entry : app->database->retrieveAllRecords().mid(before))
        texts << stored(entry.first).text;
    // After single.c come a.txt, b.html and e.txt. "first file" appears twice because e.txt links
    // to a.txt, and the HTML is stored as its source text.
    EXPECT_EQ(texts, QStringList({"int main;", "first file", "<p>page</p>", "first file"}));
    EXPECT_EQ(titles().mid(before), QStringList(4, QStringLiteral("New Snippet")));
    // The last imported file, e.txt, is the one left in the editor.
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("first file"));
    EXPECT_FALSE(w->ContentsChanged()) << "an import is not an edit";
    // Just the oversized g.txt is reported. The folder, the picture, the pipe and the link to a
    // device are passed over without a message.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Import Error\n\n\"g.txt\"")));
}

} // namespace
