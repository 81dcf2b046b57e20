/*
 * Drives the tag editor dialog with simulated mouse and keyboard input over a library holding two
 * tagged snippets, then reads the tags back from the database. The dialog stages additions,
 * renames and deletions in its list; the library changes when it ends with OK and stays as it was
 * on Cancel or when the commit fails. One table of staged edits is run through both endings, and
 * separate tests cover keys, modal use, refused writes and the stored window frame. Expected tags
 * carry fixed ids, so they depend on the order in which SetUp creates the snippets.
 */
#include "tags/wTagEditor.h"

#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "support/FailingWrites.h"
#include "support/ModalDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Starts with four tags, because "recipes" and "Recipes" are stored as two: the library may hold
// tags that differ in letter case alone, although the editor refuses to add such a pair. Created
// in this order they get the ids 1 to 4, which the expectations below rely on.
struct TagEditor : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        openApp();
        first = addSnippet({"recipes", "travel"});
        second = addSnippet({"Recipes", "work"});
    }

    // A failed save is reported as a test failure, but the id is still returned and the test runs
    // on.
    QString addSnippet(const QStringList& tags) {
        const QString id = app->database->newSnippet().first;
        EXPECT_TRUE(app->database->saveSnippetForID(id, QStringLiteral("text"), QStringLiteral("title"), {}, tags));
        return id;
    }

    // The window has to be active before a test types, since rename finds its input field through
    // the application's focus widget. The caller owns the editor, which is destroyed when the
    // pointer goes out of scope.
    std::unique_ptr<wTagEditor> openEditor() {
        auto editor = std::make_unique<wTagEditor>();
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return editor;
    }

    static QStringList rowTexts(const wTagEditor& editor) {
        QStringList texts;
        for (const TagEntry& row : editor.rows())
            texts << row.first;
        return texts;
    }

    // The match respects letter case, so "recipes" and "Recipes" name different rows. Without a
    // match the test fails and value(0) yields null, which rename checks for.
    QTreeWidgetItem* row(wTagEditor& editor, const QString& text) {
        const auto found = editor.lTagEntries->findItems(text, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }

    // Renames a row in place as the user does: double-click, type, Return.
    void rename(wTagEditor& editor, const QString& from, const QString& to, bool pressReturn = true) {
        // An ASSERT in a helper leaves the helper alone, so the calling test runs on after the
        // failure.
        QTreeWidgetItem* item = row(editor, from);
        ASSERT_NE(item, nullptr);
        const QRect cell = editor.lTagEntries->visualItemRect(item);
        QTest::mouseClick(editor.lTagEntries->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(editor.lTagEntries->viewport(), Qt::LeftButton, {}, cell.center());
        // The list opens its own line edit over the cell. It is no member of the dialog, so it is
        // reached through the focus.
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr);
        field->selectAll();
        // Typing an empty text would press no key and leave the selected old name standing, so an
        // empty name is made by deleting the selection.
        if (to.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, to);
        // Without Return the field stays open and the list has not taken the name yet, which is
        // the state needed to end the dialog in the middle of typing.
        if (pressReturn)
            QTest::keyClick(field, Qt::Key_Return);
    }

    // Replaces the selection: rows picked earlier are dropped first, then the given ones are
    // selected one after the other.
    void select(wTagEditor& editor, const QStringList& texts) {
        editor.lTagEntries->clearSelection();
        for (const QString& text : texts)
            row(editor, text)->setSelected(true);
    }

    // The text must not be empty, because Return in an empty entry presses OK and would end the
    // dialog.
    void add(wTagEditor& editor, const QString& text) {
        editor.tTag->clear();
        QTest::keyClicks(editor.tTag, text);
        QTest::keyClick(editor.tTag, Qt::Key_Return);
    }

    // Every tag as "id|text", and each snippet's tags.
    QStringList storedTags() {
        QStringList stored;
        for (const TagEntry& tag : app->database->retrieveAllTags())
            stored << tag.second + QLatin1Char('|') + tag.first;
        // Sorting makes the result independent of the order the database returns. Ids are compared
        // as text, which matches their number order while they have one digit: "10|x" would come
        // before "2|y".
        stored.sort();
        return stored;
    }
    QStringList tagsOf(const QString& id) { return app->database->retrieveSnippetForID(id).tags; }

    QString first;
    QString second;
    // Tag row ids as the two snippets created them.
    const QString recipes = QStringLiteral("1"), travel = QStringLiteral("2"), Recipes = QStringLiteral("3"),
                  work = QStringLiteral("4");
};

TEST_F(TagEditor, ListsEveryTagIgnoringLetterCase) {
    // The library lists "Zoo" before "recipes"; the editor does not.
    addSnippet({"Zoo"});
    auto editor = openEditor();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Tag Editor"));
    EXPECT_EQ(editor->Label1->text(), QStringLiteral("Add, modify or delete the tags to be used."));
    // The four tags from SetUp and "Zoo".
    EXPECT_EQ(editor->originalTagsGroup.size(), 5);
    // By character code "Zoo" would stand before "recipes"; ignoring letter case puts it after
    // "work". The two spellings of "recipes" are equal in that order, yet both stay listed.
    EXPECT_EQ(rowTexts(*editor),
              (QStringList{QStringLiteral("Recipes"), QStringLiteral("recipes"), QStringLiteral("travel"),
                           QStringLiteral("work"), QStringLiteral("Zoo")}));
    EXPECT_FALSE(editor->bDelete->isEnabled());
    EXPECT_FALSE(editor->bAdd->isEnabled());
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowCloseButtonHint);

    select(*editor, {QStringLiteral("work")});
    EXPECT_TRUE(editor->bDelete->isEnabled());
    QTest::keyClicks(editor->tTag, QStringLiteral("b"));
    EXPECT_TRUE(editor->bAdd->isEnabled());
    // The added row takes its place in the order.
    QTest::mouseClick(editor->bAdd, Qt::LeftButton);
    EXPECT_EQ(rowTexts(*editor).first(), QStringLiteral("b"));
    EXPECT_TRUE(editor->tTag->text().isEmpty());
    // Adding emptied the entry, and the button follows the entry's text, so it is disabled again.
    EXPECT_FALSE(editor->bAdd->isEnabled());
}

TEST_F(TagEditor, TheListHasItsHeadingAndItsBuiltPlace) {
    auto editor = openEditor();
    QTreeWidget* list = editor->lTagEntries;
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Tags"));
    EXPECT_FALSE(list->isHeaderHidden());
    EXPECT_TRUE(list->header()->isVisible());
    // The expected numbers belong together: the list starts at 20 and 20 + 358 leaves 20 of the
    // 398 at the right, while the entry starts at 52 and 52 + 294 leaves 52. A new window width
    // would therefore change the places below too.
    EXPECT_EQ(editor->size(), QSize(398, 445));
    EXPECT_EQ(list->geometry(), QRect(20, 52, 358, 307));
    EXPECT_EQ(editor->tTag->geometry(), QRect(52, 371, 294, 22));
    EXPECT_EQ(list->visualItemRect(list->topLevelItem(0)).height(), 22);
    EXPECT_FALSE(list->rootIsDecorated());
}

// One case for the test below. The edit works on an open dialog through the fixture's helpers and
// must not end it, since the test clicks OK or Cancel afterwards. The three lists describe the
// state after OK; the Cancel run ignores them.
struct StagedEdit {
    const char* what;
    std::function<void(TagEditor&, wTagEditor&)> edit;
    QStringList tags;       // every tag after OK, as "id|text"
    QStringList firstTags;  // the first snippet's tags after OK
    QStringList secondTags; // the second snippet's tags after OK
};

// An entry's position is its test parameter and part of the test's name, so inserting one in the
// middle renames the tests after it. The lambdas capture nothing because the table is built before
// a fixture exists; they get the fixture as an argument.
const StagedEdit stagedEdits[] = {
    {"nothing",
     [](TagEditor&, wTagEditor&) {},
     {"1|recipes", "2|travel", "3|Recipes", "4|work"},
     {"recipes", "travel"},
     {"Recipes", "work"}},
    {"a rename keeps the tag's id and links",
     [](TagEditor& t, wTagEditor& e) { t.rename(e, QStringLiteral("travel"), QStringLiteral("journeys")); },
     {"1|recipes", "2|journeys", "3|Recipes", "4|work"},
     {"recipes", "journeys"},
     {"Recipes", "work"}},
    {"a change of letter case alone is written",
     [](TagEditor& t, wTagEditor& e) { t.rename(e, QStringLiteral("work"), QStringLiteral("Work")); },
     {"1|recipes", "2|travel", "3|Recipes", "4|Work"},
     {"recipes", "travel"},
     {"Recipes", "Work"}},
    {"an empty name is refused and the old one kept",
     [](TagEditor& t, wTagEditor& e) {
         // The empty string makes rename clear the field before it presses Return.
         t.rename(e, QStringLiteral("travel"), QString());
         EXPECT_EQ(e.lTagEntries->findItems(QStringLiteral("travel"), Qt::MatchExactly).size(), 1);
     },
     {"1|recipes", "2|travel", "3|Recipes", "4|work"},
     {"recipes", "travel"},
     {"Recipes", "work"}},
    {"a name of blanks is refused like an empty one, and so is a tag of blanks",
     [](TagEditor& t, wTagEditor& e) {
         t.rename(e, QStringLiteral("travel"), QStringLiteral("   "));
         EXPECT_EQ(e.lTagEntries->findItems(QStringLiteral("travel"), Qt::MatchExactly).size(), 1);
         // Two blanks are not an empty entry, so this Return tries to add a tag and does not press
         // OK.
         t.add(e, QStringLiteral("  "));
         EXPECT_EQ(e.lTagEntries->topLevelItemCount(), 4);
     },
     {"1|recipes", "2|travel", "3|Recipes", "4|work"},
     {"recipes", "travel"},
     {"Recipes", "work"}},
    {"a name still being typed when the dialog ends counts",
     [](TagEditor& t, wTagEditor& e) { t.rename(e, QStringLiteral("work"), QStringLiteral("job"), false); },
     {"1|recipes", "2|travel", "3|Recipes", "4|job"},
     {"recipes", "travel"},
     {"Recipes", "job"}},
    {"a deleted tag leaves every snippet",
     [](TagEditor& t, wTagEditor& e) {
         // Ids 2 and 4 go, and with them one tag of each snippet: the first keeps "recipes", the
         // second "Recipes".
         t.select(e, {QStringLiteral("travel"), QStringLiteral("work")});
         QTest::mouseClick(e.bDelete, Qt::LeftButton);
     },
     {"1|recipes", "3|Recipes"},
     {"recipes"},
     {"Recipes"}},
    {"deleted and added again: a new tag without links",
     [](TagEditor& t, wTagEditor& e) {
         // The text comes back under id 5, not under its old 2, so the link is not restored: the
         // first snippet is left with "recipes" alone.
         t.select(e, {QStringLiteral("travel")});
         QTest::mouseClick(e.bDelete, Qt::LeftButton);
         t.add(e, QStringLiteral("travel"));
     },
     {"1|recipes", "3|Recipes", "4|work", "5|travel"},
     {"recipes"},
     {"Recipes", "work"}},
    {"added rows: one removed again, one a duplicate ignoring case",
     [](TagEditor& t, wTagEditor& e) {
         // This row is removed again while it is still staged, so it never takes an id: "new" is
         // written as 5, not 6.
         t.add(e, QStringLiteral("zzz"));
         t.add(e, QStringLiteral("new"));
         t.add(e, QStringLiteral("WORK"));
         // A refused duplicate stays in the entry, whereas an accepted text clears it.
         EXPECT_EQ(e.tTag->text(), QStringLiteral("WORK"));
         t.select(e, {QStringLiteral("zzz")});
         QTest::mouseClick(e.bDelete, Qt::LeftButton);
     },
     {"1|recipes", "2|travel", "3|Recipes", "4|work", "5|new"},
     {"recipes", "travel"},
     {"Recipes", "work"}},
};

// Each staged edit, ended with OK (written) or with Cancel (nothing written).
struct TagEditorEnding : TagEditor, ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(TagEditorEnding, WritesWhatWasStagedOnlyOnOk) {
    const auto [index, ok] = GetParam();
    const StagedEdit& c = stagedEdits[index];
    SCOPED_TRACE(c.what);
    // Read before the dialog opens, so the Cancel run also notices a write made while editing.
    const QStringList before = storedTags();
    auto editor = openEditor();
    c.edit(*this, *editor);
    // In the case that leaves a name in an open field, this click has to settle it: OK writes
    // "job", Cancel drops it.
    QTest::mouseClick(ok ? editor->bOk : editor->bCancel, Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), ok ? wTagEditor::Written : wTagEditor::Cancelled);
    EXPECT_EQ(storedTags(), ok ? c.tags : before);
    EXPECT_EQ(tagsOf(first), ok ? c.firstTags : QStringList({"recipes", "travel"}));
    EXPECT_EQ(tagsOf(second), ok ? c.secondTags : QStringList({"Recipes", "work"}));
}

// Nine entries with two endings give eighteen tests. The end of Range is exclusive, so the array's
// size covers the last index and a new entry joins by itself.
INSTANTIATE_TEST_SUITE_P(StagedEdits, TagEditorEnding,
                         ::testing::Combine(::testing::Range(0, int(std::size(stagedEdits))), ::testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest wants these names unique and made of letters, digits and
                             // underscores: index 3 with true gives "Edit3Ok".
                             return "Edit" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Ok" : "Cancel");
                         });

TEST_F(TagEditor, BackspaceRemovesTheFirstSelectedRowAndTheMinusButtonAllOfThem) {
    auto editor = openEditor();
    select(*editor, {QStringLiteral("travel"), QStringLiteral("work"), QStringLiteral("recipes")});
    editor->lTagEntries->setFocus();
    QTest::keyClick(editor->lTagEntries, Qt::Key_Backspace);
    // "First" means topmost, not picked first: "travel" was selected before the others, yet
    // "recipes" is the one removed, as it stands highest among the three.
    EXPECT_EQ(rowTexts(*editor),
              (QStringList{QStringLiteral("Recipes"), QStringLiteral("travel"), QStringLiteral("work")}));
    select(*editor, {QStringLiteral("travel"), QStringLiteral("work"), QStringLiteral("Recipes")});
    QTest::mouseClick(editor->bDelete, Qt::LeftButton);
    EXPECT_TRUE(rowTexts(*editor).isEmpty());
    EXPECT_FALSE(editor->bDelete->isEnabled());
}

TEST_F(TagEditor, ReturnInTheEntryAddsTheTagAndOnAnEmptyEntryPressesOk) {
    auto editor = openEditor();
    add(*editor, QStringLiteral("fresh"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(rowTexts(*editor).contains(QStringLiteral("fresh")));
    EXPECT_TRUE(editor->tTag->text().isEmpty());
    // A leading blank makes another text: it is added as typed.
    add(*editor, QStringLiteral(" fresh"));
    EXPECT_TRUE(rowTexts(*editor).contains(QStringLiteral(" fresh")));

    // The last add cleared the entry, so this Return finds it empty and presses OK.
    QTest::keyClick(editor->tTag, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), wTagEditor::Written);
    // The ids 5 and 6 follow the order in which the two tags were typed.
    EXPECT_EQ(storedTags(),
              (QStringList{QStringLiteral("1|recipes"), QStringLiteral("2|travel"), QStringLiteral("3|Recipes"),
                           QStringLiteral("4|work"), QStringLiteral("5|fresh"), QStringLiteral("6| fresh")}));
}

TEST_F(TagEditor, RunsModallyAndAnswersHowItEnded) {
    ModalDriver modals;
    // The answer is queued before run is called, because run does not return until the dialog has
    // ended.
    modals.then([](QWidget* modal) {
        auto* editor = qobject_cast<wTagEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    EXPECT_EQ(wTagEditor::run(nullptr), wTagEditor::Cancelled);

    modals.then([](QWidget* modal) {
        auto* editor = qobject_cast<wTagEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->bOk->click();
    });
    EXPECT_EQ(wTagEditor::run(nullptr), wTagEditor::Written);
}

// The library refuses part of the commit: nothing is written, and the dialog stays open with the
// user's changes and says so.
TEST_F(TagEditor, OkOnALibraryThatRefusesWritesNothingAndKeepsTheDialogOpen) {
    // A refusal may return a guard object that keeps the failure going while it lives. The trigger
    // needs none and returns null, since it stays in the database until it is dropped at the end
    // of the round.
    const struct {
        const char* how;
        std::function<std::unique_ptr<DiskFull>()> refuse;
    } cases[] = {
        {"renames refused by the library",
         [this] {
             // The trigger is aimed at the rename alone. The deletion and the addition staged
             // beside it must be undone as well, which shows that the commit holds as a whole or
             // not at all.
             EXPECT_TRUE(app->database->sqlExecute(
                 QStringLiteral("create trigger refuse before update on tags begin select raise(abort, 'no'); end")));
             return nullptr;
         }},
        {"a full disk",
         [] {
             return std::make_unique<DiskFull>();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QStringList before = storedTags();
        auto editor = openEditor();
        // One deletion, one rename and one addition are staged, so a commit written in part would
        // show in the stored tags.
        select(*editor, {QStringLiteral("work")});
        QTest::mouseClick(editor->bDelete, Qt::LeftButton);
        rename(*editor, QStringLiteral("travel"), QStringLiteral("journeys"));
        // The list takes a name after Return once control is back in the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowTexts(*editor).contains(QStringLiteral("journeys")); }))
            << rowTexts(*editor).join(QLatin1Char(',')).toStdString();
        add(*editor, QStringLiteral("fresh"));
        const QStringList shown = rowTexts(*editor);
        // Emptied here so that the count below covers just what OK reports.
        messages.messages.clear();
        {
            // The guard dies at the end of this block, so a full disk lasts for the click and is
            // over when the library is read again.
            const std::unique_ptr<DiskFull> full = c.refuse();
            QTest::mouseClick(editor->bOk, Qt::LeftButton);
        }
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(rowTexts(*editor), shown);
        EXPECT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages.value(0).startsWith(QStringLiteral("Save Error\n\n")));
        EXPECT_EQ(storedTags(), before);
        EXPECT_EQ(tagsOf(first), QStringList({"recipes", "travel"}));
        EXPECT_EQ(tagsOf(second), QStringList({"Recipes", "work"}));
        QTest::mouseClick(editor->bCancel, Qt::LeftButton);
        EXPECT_EQ(editor->result(), wTagEditor::Cancelled);
        // Both rounds share one library, and the full-disk round has no trigger of its own, hence
        // "if exists".
        app->database->sqlExecute(QStringLiteral("drop trigger if exists refuse"));
    }
}

TEST_F(TagEditor, RemembersItsFrameUnderTageditor) {
    const QString key = QStringLiteral("tageditor");
    {
        // No frame stored: the frame it opens with is stored at once.
        auto editor = openEditor();
        const QRect frame = editor->geometry();
        // The preference holds y before x: "120,140,398,445" is a frame at x 140 and y 120.
        EXPECT_EQ(app->database->getPreferenceFor(key),
                  QStringLiteral("%1,%2,%3,%4").arg(frame.y()).arg(frame.x()).arg(frame.width()).arg(frame.height()));
        editor->reject();
    }
    // Written after the first editor has ended, because closing stores the dialog's own frame and
    // would replace this one.
    ASSERT_TRUE(app->database->setPreferenceFor(key, QStringLiteral("120,140,398,445")));
    auto editor = openEditor();
    EXPECT_EQ(editor->geometry(), QRect(140, 120, 398, 445));
    // Leaves time for a delayed store, so the next check shows that merely opening at a stored
    // frame does not alter it.
    QTest::qWait(400);
    EXPECT_EQ(app->database->getPreferenceFor(key), QStringLiteral("120,140,398,445"));
    // A move is stored once it has settled, and at the latest when the dialog closes.
    editor->move(200, 210);
    // The window system may carry out a move later, so the position is waited for. pos() includes
    // the window's decoration and geometry() does not, which is why the stored frame is compared
    // with geometry() below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->pos() == QPoint(200, 210); }))
        << editor->pos().x() << "," << editor->pos().y();
    // Ends the dialog without waiting for the move to settle, so closing must see to the store.
    editor->reject();
    const QRect moved = editor->geometry();
    EXPECT_EQ(app->database->getPreferenceFor(key), QStringLiteral("%1,%2,398,445").arg(moved.y()).arg(moved.x()));
    // Without this the check above would also pass for a window that had never moved.
    EXPECT_NE(moved.topLeft(), QPoint(140, 120));
}

TEST_F(TagEditor, AStoredFrameItCannotUseGivesItsBuiltSizeOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first four entries give no usable size, being too small or lacking numbers, and fall
    // back to 398 by 445. The last two keep their 420 by 460 and lose just their position: with y
    // first, the last one asks for x 99999.
    const struct {
        const char* stored;
        QSize size;
    } cases[] = {
        {"10,10,10,10", {398, 445}},
        {"abc", {398, 445}},
        {"100,200", {398, 445}},
        {"100,200,398", {398, 445}},
        {"-9000,-9000,420,460", {420, 460}},
        {"100,99999,420,460", {420, 460}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(app->database->setPreferenceFor(QStringLiteral("tageditor"), QString::fromLatin1(c.stored)));
        auto editor = openEditor();
        EXPECT_EQ(editor->size(), c.size);
        // An overlap is enough here; the frame need not lie wholly on the screen.
        EXPECT_TRUE(screen.intersects(editor->geometry()));
        editor->reject();
    }
}

} // namespace
