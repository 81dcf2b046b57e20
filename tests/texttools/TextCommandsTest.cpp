/*
 * Drives the editor's text commands from end to end: a command computes a new text, a progress
 * sheet shows meanwhile, and the editor takes the result as one undoable edit or stays as it was.
 * Commands block until they are done, so a test registers its callback for the sheet or dialog
 * first and then makes the call; the callback runs inside it. Tests compare the text, selection,
 * undo history, clipboard and collected messages afterwards. The busy state is shared by the
 * commands, which is why a second one is refused both while work runs and while its result goes
 * in.
 */
#include "texttools/TextCommands.h"

#include "TextWindowFixture.h"
#include "texttools/EditorCommands.h"
#include "texttools/TextToolError.h"
#include "texttools/wConcatLines.h"
#include "texttools/wNumberLinesSettings.h"
#include "texttools/wPrefixSuffixProcess.h"
#include "texttools/wPrefixSuffixSettings.h"
#include "texttools/wTextReplace.h"
#include "ui/MainMenuBar.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace {
using Command = void (*)(QPlainTextEdit*, QWidget*);

// Work that runs until released or cancelled, so a test can act while the sheet shows.
TextCommandRunner::Work heldWork(std::atomic<bool>& release, const QString& result) {
    return [&release, result](const CancelToken& cancel) {
        while (!release.load()) {
            cancel.throwIfCancelled();
            QThread::msleep(1);
        }
        return result;
    };
}

// Lines enough that the editor takes them in several steps.
QString manyLines(const QString& word) {
    QStringList lines;
    for (int n = 0; n < 40000; ++n)
        lines << word + QString::number(n);
    return lines.join(QLatin1Char('\n'));
}

// Calls act on the sheet at every turn of the event loop while the editor takes a command's result (its bar
// then counts), until act answers true.
void whileTheResultGoesIn(std::function<bool(wPrefixSuffixProcess*)> act) {
    // The application owns the timer, so it outlives this function and goes on firing during the
    // command that the test calls next. The object name lets a test find and delete a timer whose
    // act never answers true.
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("whenShown"));
    // With an interval of zero it fires whenever the event loop has handled its pending events.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<wPrefixSuffixProcess*>(widget);
            // A maximum of zero is Qt's busy bar with no count, which tells the sheet's earlier
            // phase from the one where the result goes in.
            if (sheet && sheet->isVisible() && sheet->ProgressBar1->maximum() > 0 && act(sheet)) {
                // The timer is deleted later because this code runs inside its own timeout signal.
                timer->stop();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start();
}
} // namespace

// The editor, its window, the collected messages and setText() used below come from the base
// fixture.
class TextCommandsTest : public TextWindowFixture {};

TEST_F(TextCommandsTest, ThreadedCommandsChangeTheTextAsOneUndoStepAndKeepTheClipboard) {
    // Qt's toPlainText() turns a no-break space into a plain one, so this character shows whether
    // a command reads and writes the text unaltered.
    const QString nbsp(QChar(0x00A0));
    // Sorting puts "C" after "b", and "A" counts as a duplicate of "a", so both ignore case; the
    // first of the equal lines is the one kept.
    const struct {
        const char* name;
        Command command;
        QString before;
        QString after;
    } cases[] = {
        {"sort", TextCommands::doSortLines, "b" + nbsp + "x\na\nC", "a\nb" + nbsp + "x\nC"},
        {"duplicates", TextCommands::doDeleteDuplicatedLines, "a\nA\nb\na", "a\nb"},
        {"add end of line", TextCommands::doAddEndOfLine, "a\nb", "a\n\nb\n"},
        {"remove end of line", TextCommands::doRemoveEndOfLine, "a\n\nb\n", "a\nb"},
        {"quotes", TextCommands::DoStratightQuotes, QString::fromUtf8("\u201chi\u201d"), "\"hi\""},
        {"delete tags works on the page", TextCommands::doDeleteTags, "**Hi** there", "Hi there"},
        {"empty text", TextCommands::doSortLines, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the cursor after the first character, or at 0 for the empty text, where position 1
        // does not exist.
        setText(c.before, std::min<int>(1, c.before.size()), 0);
        const QFont font = editor->font();
        QApplication::clipboard()->setText(QStringLiteral("copied before"));
        c.command(editor, window.get());
        EXPECT_EQ(TextCommands::editorText(editor), c.after);
        EXPECT_FALSE(editor->textCursor().hasSelection());
        EXPECT_EQ(editor->font(), font);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied before"));
        EXPECT_FALSE(TextCommands::processingText());
        // A single undo must bring back the whole old text; a command that edited in several steps
        // would stop halfway.
        editor->undo();
        EXPECT_EQ(TextCommands::editorText(editor), c.before);
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(TextCommandsTest, CancelStopsTheWorkAndChangesNothing) {
    setText(QStringLiteral("b\na"));
    // Stays false throughout, so the work can end only by being cancelled.
    std::atomic<bool> release{false};
    bool windowModal = false;
    bool escapeIgnored = false;
    whenShown<wPrefixSuffixProcess>([&](wPrefixSuffixProcess* sheet) {
        windowModal = sheet->windowModality() == Qt::WindowModal && sheet->parentWidget() == window.get();
        // Escape would normally close a dialog. Here the sheet has to stay visible with its button
        // still enabled, which shows that the key did not count as a cancel.
        QTest::keyClick(sheet, Qt::Key_Escape);
        escapeIgnored = sheet->isVisible() && sheet->PushButton1->isEnabled();
        // Cancel is the default button.
        QTest::keyClick(sheet, Qt::Key_Return);
    });
    const auto result = TextCommands::runTextCommand(editor, window.get(), "Sort Lines", "Sorting Lines",
                                                     heldWork(release, QStringLiteral("never")));
    EXPECT_EQ(result, TextCommands::RunResult::Cancelled);
    EXPECT_TRUE(windowModal);
    EXPECT_TRUE(escapeIgnored);
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("b\na"));
    // An available undo step would mean the document was touched, even if its text looks the same.
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_FALSE(TextCommands::processingText());
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(TextCommandsTest, FailingWorkSaysSoAndChangesNothing) {
    setText(QStringLiteral("b\na"));
    const auto result = TextCommands::runTextCommand(
        editor, window.get(), "Add/Remove Line Numbers", "Numering Lines",
        [](const CancelToken&) -> QString { throw TextToolError(QStringLiteral("The suffix is not valid.")); });
    EXPECT_EQ(result, TextCommands::RunResult::Failed);
    // The message joins the command's title, the word failed and the text of the exception, so the
    // first text argument names the command to the user.
    EXPECT_EQ(messages.messages, QStringList{"Add/Remove Line Numbers failed\n\nThe suffix is not valid."});
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("b\na"));
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_FALSE(TextCommands::processingText());
}

TEST_F(TextCommandsTest, NoSecondCommandStartsWhileOneRuns) {
    setText(QStringLiteral("b\na"));
    std::atomic<bool> release{false};
    QString label;
    bool concatAsked = false;
    // Should the dialog appear against expectation, this callback fills it in and closes it, so
    // the test fails on concatAsked instead of hanging in an open dialog.
    whenShown<wConcatLines>([&](wConcatLines* dialog) {
        concatAsked = true;
        dialog->tConcatenation->setText(QStringLiteral(","));
        dialog->PushButton1->click();
    });
    whenShown<wPrefixSuffixProcess>([&](wPrefixSuffixProcess* sheet) {
        label = sheet->lProcessName->text();
        // Both a plain and an asking command are refused while the first one runs.
        TextCommands::doSortLines(editor, window.get());
        TextCommands::doConcatenateStrings(editor, window.get());
        EXPECT_EQ(TextCommands::runTextCommand(editor, window.get(), "x", "x", heldWork(release, "second")),
                  TextCommands::RunResult::Refused);
        // Set only after the three attempts, so that the first command is still running during
        // each of them.
        release = true;
    });
    EXPECT_EQ(TextCommands::runTextCommand(editor, window.get(), "First", "First running", heldWork(release, "first")),
              TextCommands::RunResult::Applied);
    EXPECT_EQ(label, QStringLiteral("First running"));
    EXPECT_FALSE(concatAsked);
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("first"));
    // One undo leads straight back to the starting text, so the refused commands left no edit of
    // their own.
    editor->undo();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("b\na"));
}

TEST_F(TextCommandsTest, ResultIsDroppedWhenTheEditorGotOtherTextMeanwhile) {
    setText(QStringLiteral("first snippet"));
    std::atomic<bool> release{false};
    whenShown<wPrefixSuffixProcess>([&](wPrefixSuffixProcess*) {
        // As when another snippet is loaded while the command runs.
        editor->setPlainText(QStringLiteral("second snippet"));
        release = true;
    });
    EXPECT_EQ(TextCommands::runTextCommand(editor, window.get(), "Sort Lines", "Sorting Lines",
                                           heldWork(release, QStringLiteral("result"))),
              TextCommands::RunResult::Discarded);
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("second snippet"));
}

TEST_F(TextCommandsTest, ALargeResultGoesInWithProgressAsOneUndoStep) {
    // Both texts have 388889 characters: 160000 for the words, 188890 digits and 39999 line ends.
    const QString before = manyLines(QStringLiteral("old "));
    const QString after = manyLines(QStringLiteral("new "));
    setText(before, 3, 0);
    QList<int> progress;
    // These two start true and are only ever lowered, so they would also pass if the callback
    // never ran; the count of progress values is what proves that it did.
    bool busy = true;
    bool refused = true;
    whileTheResultGoesIn([&](wPrefixSuffixProcess* sheet) {
        // Scaled to thousandths so that the values can be compared whatever maximum the bar uses.
        progress << sheet->ProgressBar1->value() * 1000 / sheet->ProgressBar1->maximum();
        busy = busy && TextCommands::processingText();
        // The window is not frozen meanwhile, yet no other command may start.
        refused = refused && TextCommands::runTextCommand(editor, window.get(), "x", "x", [](const CancelToken&) {
                                 return QStringLiteral("other");
                             }) == TextCommands::RunResult::Refused;
        // Never answering true keeps the callback going through the whole insertion, so that every
        // turn of the event loop adds a value.
        return false;
    });
    QSignalSpy changes(editor, &QPlainTextEdit::textChanged);
    EXPECT_EQ(TextCommands::runTextCommand(editor, window.get(), "Sort Lines", "Sorting Lines",
                                           [after](const CancelToken&) { return after; }),
              TextCommands::RunResult::Applied);
    // Stops here on a mismatch, since the cursor and undo checks below mean nothing with a wrong
    // text.
    ASSERT_EQ(TextCommands::editorText(editor), after);
    EXPECT_GT(progress.size(), 2);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << progress.size();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(TextCommands::processingText());
    EXPECT_FALSE(editor->textCursor().hasSelection());
    // The cursor started at 3 and has to end behind the new text, with nothing selected.
    EXPECT_EQ(editor->textCursor().position(), after.size());
    // The window hears of one change, not of every step.
    EXPECT_EQ(changes.size(), 1);
    editor->undo();
    EXPECT_EQ(TextCommands::editorText(editor), before);
    // Taking the command back leaves nothing further to undo, so no step of the insertion was
    // recorded separately.
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    editor->redo();
    EXPECT_EQ(TextCommands::editorText(editor), after);
    editor->undo();
    EXPECT_EQ(TextCommands::editorText(editor), before);
}

// The old text comes back whole, every character as it was, whether the cancel comes while the new text goes in or
// while the old text is taken out; the edit made before the command is still the one Undo takes back.
TEST_F(TextCommandsTest, ACancelWhileTheResultGoesInGivesTheOldTextBackAndKeepsTheUndoHistory) {
    // Holds characters that are easily lost when text is read out and put back: no-break spaces, a
    // line separator inside a paragraph, an empty line and a character stored as two UTF-16 units.
    const QString base = manyLines(QStringLiteral("old\u00a0")) + QStringLiteral("\u2028tail\n\n\U0001F600");
    const QString edited = QStringLiteral("edit ") + base;
    const QString after = manyLines(QStringLiteral("new "));
    const struct {
        const char* name;
        int cancelAt; // of the bar's 1000
    } cases[] = {
        {"while the new text goes in", 1},
        {"while the old text is taken out", 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(base);
        QTextCursor typed(editor->document());
        // Makes an undo step of its own before the command, which a cancel must neither remove nor
        // merge with its own edits.
        typed.insertText(QStringLiteral("edit "));
        QTextCursor selection = editor->textCursor();
        // The anchor lies behind the position, so the selection runs backwards from 9 to 4.
        // Restoring only its start and end would lose that direction.
        selection.setPosition(9);
        selection.setPosition(4, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        int cancelledAt = -1;
        whileTheResultGoesIn([&](wPrefixSuffixProcess* sheet) {
            // Waits until the bar reaches the case's mark; 1 catches the first progress and 700
            // falls in the later phase, where the old text is removed.
            if (sheet->ProgressBar1->value() < c.cancelAt)
                return false;
            cancelledAt = sheet->ProgressBar1->value();
            sheet->PushButton1->click();
            return true;
        });
        QSignalSpy changes(editor, &QPlainTextEdit::textChanged);
        EXPECT_EQ(TextCommands::runTextCommand(editor, window.get(), "Sort Lines", "Sorting Lines",
                                               [after](const CancelToken&) { return after; }),
                  TextCommands::RunResult::Cancelled);
        EXPECT_GE(cancelledAt, c.cancelAt);
        // At 1000 the insertion would be complete, and the cancel would not have interrupted
        // anything.
        EXPECT_LT(cancelledAt, 1000);
        // Compared inside EXPECT_TRUE so that a failure prints the short note and not two very
        // long texts.
        EXPECT_TRUE(TextCommands::editorText(editor) == edited) << "the text differs";
        // The raw text marks paragraphs with their own separator, so the count is 40001: 39999
        // from the joined lines and two from the tail. A line separator restored as a paragraph
        // would make it one more.
        EXPECT_EQ(editor->document()->toRawText().count(QChar::ParagraphSeparator), base.count(u'\n'));
        // Text that went in and came out again must not be announced, or listeners would take it
        // for an edit.
        EXPECT_TRUE(changes.isEmpty());
        EXPECT_EQ(editor->textCursor().anchor(), 9);
        EXPECT_EQ(editor->textCursor().position(), 4);
        // A cancelled insertion left on the redo stack would let the user bring back the unwanted
        // result.
        EXPECT_FALSE(editor->document()->isRedoAvailable());
        ASSERT_TRUE(editor->document()->isUndoAvailable());
        editor->undo();
        EXPECT_TRUE(TextCommands::editorText(editor) == base) << "Undo takes back the edit before the command";
        EXPECT_FALSE(editor->document()->isUndoAvailable());
        editor->redo();
        EXPECT_TRUE(TextCommands::editorText(editor) == edited);
        EXPECT_FALSE(TextCommands::processingText());
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(TextCommandsTest, StoppedWhileTheResultGoesInTheEditorKeepsItsText) {
    const QString before = manyLines(QStringLiteral("old "));
    const QString after = manyLines(QStringLiteral("new "));
    // Each case interrupts the insertion differently and names the outcome and the text that must
    // remain.
    const struct {
        const char* name;
        std::function<void(QPlainTextEdit*, wPrefixSuffixProcess*)> interrupt;
        TextCommands::RunResult result;
        QString text;
    } cases[] = {
        {"cancel", [](QPlainTextEdit*, wPrefixSuffixProcess* sheet) { sheet->PushButton1->click(); },
         TextCommands::RunResult::Cancelled, before},
        // As when another snippet is loaded meanwhile: the rest of the result must not land in it.
        {"other text", [](QPlainTextEdit* editor, wPrefixSuffixProcess*) { editor->setPlainText("other snippet"); },
         TextCommands::RunResult::Discarded, QStringLiteral("other snippet")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(before, 5, 2);
        bool interrupted = false;
        whileTheResultGoesIn([&](wPrefixSuffixProcess* sheet) {
            // At zero nothing of the result need be in the document yet, so the interruption waits
            // for the first counted progress.
            if (sheet->ProgressBar1->value() == 0)
                return false;
            interrupted = true;
            c.interrupt(editor, sheet);
            return true;
        });
        QSignalSpy changes(editor, &QPlainTextEdit::textChanged);
        EXPECT_EQ(TextCommands::runTextCommand(editor, window.get(), "Sort Lines", "Sorting Lines",
                                               [after](const CancelToken&) { return after; }),
                  c.result);
        EXPECT_TRUE(interrupted);
        EXPECT_EQ(TextCommands::editorText(editor), c.text);
        EXPECT_FALSE(TextCommands::processingText());
        EXPECT_FALSE(editor->document()->isRedoAvailable());
        // Only a cancel promises the old state back. In the other case the text was replaced by
        // setPlainText(), so the old selection and a silent textChanged cannot be expected.
        if (c.result == TextCommands::RunResult::Cancelled) {
            EXPECT_FALSE(editor->document()->isUndoAvailable());
            EXPECT_TRUE(changes.isEmpty());
            // setText() selected two characters from 5, so the selection has to end at 7 again.
            EXPECT_EQ(editor->textCursor().selectionStart(), 5);
            EXPECT_EQ(editor->textCursor().selectionEnd(), 7);
        }
    }
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(TextCommandsTest, AskingCommandsRunWithWhatTheirDialogsHold) {
    setText(QStringLiteral("a\nb"));
    // Registered before the command, because the command does not return until its dialog has been
    // answered.
    whenShown<wPrefixSuffixSettings>([](wPrefixSuffixSettings* dialog) {
        dialog->cbPrefix->setChecked(true);
        dialog->tPrefix->setText(QStringLiteral(" > "));
        // Only the prefix box is checked, so this text must have no effect. The spaces around the
        // prefix, by contrast, are kept as typed.
        dialog->tSufix->setText(QStringLiteral("ignored"));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    TextCommands::settingsPrefixSuffix(editor, window.get());
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral(" > a\n > b"));

    setText(QStringLiteral("a\nb"));
    whenShown<wNumberLinesSettings>([](wNumberLinesSettings* dialog) {
        // The fraction is cut off and not rounded: 9.7 starts at 9, and the increment of -2 makes
        // the next number 7.
        dialog->tFirstLineNumber->setText(QStringLiteral("9.7"));
        dialog->tIncrement->setText(QStringLiteral("-2"));
        dialog->tCharacterAfterNumber->setText(QStringLiteral(". "));
        dialog->bOk->click();
    });
    TextCommands::doLineNumbers(editor, window.get());
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("9. a\n7. b"));

    // An empty separator is refused and the dialog stays until one is given.
    setText(QStringLiteral(" a \nb"));
    // The first click reports the empty field and leaves the dialog open, so the same callback can
    // fill it in and click again. The result also shows that lines are trimmed before they are
    // joined: " a " and "b" give "a + b".
    whenShown<wConcatLines>([this](wConcatLines* dialog) {
        dialog->PushButton1->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(messages.messages.size(), 1);
        dialog->tConcatenation->setText(QStringLiteral(" + "));
        dialog->PushButton1->click();
    });
    TextCommands::doConcatenateStrings(editor, window.get());
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("a + b"));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith(QStringLiteral("Empty field\n\n")));
}

// Reads the dialogs' settings directly, without running a command, so a changed default shows up
// here first.
TEST_F(TextCommandsTest, SettingsDialogsStartFromTheirDefaultsAndIgnoreEscape) {
    wNumberLinesSettings numbers;
    numbers.show();
    QTest::keyClick(&numbers, Qt::Key_Escape);
    EXPECT_TRUE(numbers.isVisible());
    const TextWorkers::NumberLinesSettings n = numbers.settings();
    EXPECT_EQ(n.startNumber, 0);
    EXPECT_EQ(n.incrementBy, 0);
    EXPECT_TRUE(n.add);
    EXPECT_TRUE(n.DoSuffixText);
    EXPECT_EQ(n.suffixText, QStringLiteral(" "));
    // Closing from the title bar counts as OK.
    numbers.close();
    EXPECT_FALSE(numbers.isVisible());
    EXPECT_EQ(numbers.result(), QDialog::Accepted);

    // Never shown: settings() reads the state of the controls, and checking the remove button is
    // what makes action false.
    wPrefixSuffixSettings affixes;
    affixes.rbRemove->setChecked(true);
    affixes.cbSufix->setChecked(true);
    const TextWorkers::PrefixSuffixSettings p = affixes.settings();
    EXPECT_FALSE(p.doPrefix);
    EXPECT_TRUE(p.doSuffix);
    EXPECT_FALSE(p.action);
}

TEST_F(TextCommandsTest, LineNumberSettingsTabFromTheRadioButtonsThroughTheFieldsToOk) {
    wNumberLinesSettings dialog;
    const QList<QWidget*> expected = {dialog.rbAdd,
                                      dialog.rbRemove,
                                      dialog.cbIncludeCharacter,
                                      dialog.tFirstLineNumber,
                                      dialog.tIncrement,
                                      dialog.tCharacterAfterNumber,
                                      dialog.bOk};
    QList<QWidget*> chain;
    QWidget* next = dialog.rbAdd;
    // Qt's focus chain is a ring that also holds widgets outside the expected list, so those are
    // skipped and the walk ends back at its start. The size limit ends it too if the ring should
    // repeat expected widgets without passing the start again.
    do {
        if (expected.contains(next))
            chain.append(next);
        next = next->nextInFocusChain();
    } while (next != dialog.rbAdd && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(TextCommandsTest, NumberFieldsRefuseWhatIsNotANumberWhenLeft) {
    // A number has to fill the whole field: "12abc" is refused although it begins with digits.
    // Signs, fractions and exponents are accepted, and so is an empty field.
    const struct {
        QString typed;
        bool refused;
    } cases[] = {{"abc", true}, {"12abc", true}, {"-3.5", false}, {"1e3", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.messages.clear();
        wNumberLinesSettings dialog;
        // Gives the neighbouring field a value, to show at the end that the check of one field
        // leaves the other alone.
        dialog.tIncrement->setText(QStringLiteral("4"));
        dialog.show();
        // A widget gets the keyboard focus only in the active window, and without focus there
        // would be no leaving of the field to check.
        QApplication::setActiveWindow(&dialog);
        dialog.tFirstLineNumber->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(dialog.tFirstLineNumber, c.typed);
        QTest::keyClick(dialog.tFirstLineNumber, Qt::Key_Tab);
        // Lets focus changes and other work queued by the Tab key finish before the outcome is
        // read.
        QCoreApplication::processEvents();
        if (c.refused) {
            EXPECT_EQ(messages.messages, QStringList{"Please, assign a numeric value to this field."});
            EXPECT_TRUE(dialog.tFirstLineNumber->text().isEmpty());
            // A refused entry is cleared and the focus returns to the field, although Tab had
            // moved on.
            EXPECT_TRUE(dialog.tFirstLineNumber->hasFocus());
        } else {
            EXPECT_TRUE(messages.messages.isEmpty());
            EXPECT_EQ(dialog.tFirstLineNumber->text(), c.typed);
        }
        EXPECT_EQ(dialog.tIncrement->text(), QStringLiteral("4"));
    }
}

TEST_F(TextCommandsTest, ImmediateCommandsAreOneUndoStep) {
    // Selections matter in some rows and not in others: lowercase changes just "DEF" at 4 to 7,
    // while capitalizing reaches the last lines although one letter in the first is selected.
    // Exchange swaps the characters on both sides of the cursor, so position 2 in "abcd" gives
    // "acbd". Shifting right indents the empty line in the middle but adds nothing after the final
    // line end.
    const struct {
        const char* name;
        Command command;
        QString before;
        int selectionStart;
        int selectionLength;
        QString after;
    } cases[] = {
        {"lowercase selection", TextCommands::lowercase, "ABC DEF", 4, 3, "ABC def"},
        {"uppercase all", TextCommands::uppercase, "ab\ncd", 0, 0, "AB\nCD"},
        {"capitalize sentences", TextCommands::capitalizeSentences, "one. two\nthree\n x", 2, 1, "One. two\nThree\n x"},
        {"trim lines", TextCommands::trimLines, "  a  \n\n b", 0, 0, "a\n\nb"},
        {"trim selection", TextCommands::trimSelection, "[  x  ]", 1, 5, "[x]"},
        {"exchange", TextCommands::DoExchangeCharacters, "abcd", 2, 0, "acbd"},
        {"shift right keeps empty lines", TextCommands::doEntab, "a\n\nb\n", 0, 0, "\ta\n\t\n\tb\n"},
        {"shift left", TextCommands::DoDetab, "\ta\nb\n\t\tc", 0, 0, "a\nb\n\tc"},
        {"repeat last line", TextCommands::repeatLastLine, "a\nx = 10", 6, 2, "a\nx = 10\nx = 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(c.before, c.selectionStart, c.selectionLength);
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        c.command(editor, window.get());
        EXPECT_EQ(TextCommands::editorText(editor), c.after);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
        editor->undo();
        EXPECT_EQ(TextCommands::editorText(editor), c.before);
    }
}

// Putting a change of many lines into the document takes seconds: a command done at once then puts it in as a
// threaded command's result goes in, in steps behind the sheet while the window answers, as one undoable edit, with
// the selection it would have set at once.
TEST_F(TextCommandsTest, ImmediateCommandsOnManyLinesGoInWithProgressAsOneUndoStep) {
    QStringList lines;
    // Takes the line count from the commands' own limit, so the test stays at the boundary if that
    // limit changes.
    for (qsizetype n = 0; n < TextCommands::linesChangedAtOnce; ++n)
        lines << QStringLiteral(" stra\u00dfe %1 ").arg(n);
    const QString text = lines.join(QLatin1Char('\n'));
    // The sharp s becomes "SS", so each line grows by one character and positions in the two texts
    // differ.
    const QString upper = text.toUpper();
    // Starting at 1, this selection ends nine characters before the end of the text. It leaves
    // part of the text untouched and still covers a great many lines.
    const int almostAll = int(upper.size() - 10);
    const struct {
        const char* name;
        Command command;
        int selectionStart;
        int selectionLength;
        // The expected edit comes from the plain EditorCommands functions, so the stepwise path is
        // held to the same text and selection as an edit made at once.
        EditorChange change;
    } cases[] = {
        {"uppercase all", TextCommands::uppercase, 5, 0,
         EditorCommands::changeCase(text, 5, 0, EditorCommands::LetterCase::Upper)},
        {"lowercase a selection of many lines", TextCommands::lowercase, 1, almostAll,
         EditorCommands::changeCase(upper, 1, almostAll, EditorCommands::LetterCase::Lower)},
        {"trim lines", TextCommands::trimLines, 3, 4, {0, text.size(), EditorCommands::trimLines(text), 3, 4}},
        {"shift right",
         TextCommands::doEntab,
         0,
         0,
         {0, text.size(), EditorCommands::shiftRight(text), EditorCommands::shiftRight(text).size(), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lowercase starts from the capitals, as its expected change was computed from them;
        // applied to the other text it would not fit.
        const QString before = c.command == TextCommands::lowercase ? upper : text;
        setText(before, c.selectionStart, c.selectionLength);
        int shown = 0;
        whileTheResultGoesIn([&shown](wPrefixSuffixProcess*) {
            ++shown;
            return false;
        });
        QSignalSpy changes(editor, &QPlainTextEdit::textChanged);
        c.command(editor, window.get());
        // The callback never answers true, so its timer would run on into the next case with a
        // reference to a counter that no longer exists.
        for (QTimer* waiting : qApp->findChildren<QTimer*>(QStringLiteral("whenShown"), Qt::FindDirectChildrenOnly))
            delete waiting;
        // More than one call means the event loop turned repeatedly during the insertion.
        EXPECT_GT(shown, 1) << "the window answered while the text went in";
        ASSERT_EQ(TextCommands::editorText(editor), c.change.appliedTo(before));
        EXPECT_EQ(changes.size(), 1);
        EXPECT_EQ(editor->textCursor().selectionStart(), c.change.selectionStart);
        // The end is start plus length: trimming lines with 3 and 4 must leave 3 to 7 selected.
        EXPECT_EQ(editor->textCursor().selectionEnd(), c.change.selectionStart + c.change.selectionLength);
        EXPECT_FALSE(TextCommands::processingText());
        editor->undo();
        EXPECT_EQ(TextCommands::editorText(editor), before);
    }
}

TEST_F(TextCommandsTest, RepeatWithSubstitutionAsksWithTheSelectedText) {
    // Selects "world", the five characters from position 6, which become both the suggestion and
    // the part to be replaced.
    setText(QStringLiteral("Hello world"), 6, 5);
    QString label;
    QString offered;
    whenShown<wTextReplace>([&](wTextReplace* prompt) {
        label = prompt->lLabel->text();
        // Reads the selected part and not the whole field: the suggestion must be selected so that
        // typing replaces it.
        offered = prompt->tText->selectedText();
        QTest::keyClicks(prompt->tText, QStringLiteral("there"));
        QTest::keyClick(prompt, Qt::Key_Return);
    });
    TextCommands::repeatLastLineWithSubstitution(editor, window.get());
    EXPECT_EQ(label, QStringLiteral("New Text:"));
    EXPECT_EQ(offered, QStringLiteral("world"));
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("Hello world\nHello there"));
    // The substituted word in the new line stays selected, so the command can be repeated on it at
    // once.
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("there"));
}

TEST_F(TextCommandsTest, PasteAsPlainTextTakesShortTextsOnly) {
    setText(QStringLiteral("[]"), 1, 0);
    // 48 characters is the longest text accepted; one more is refused with a message and the
    // editor stays unchanged.
    QApplication::clipboard()->setText(QString(48, QLatin1Char('x')));
    TextCommands::pasteAsPlainText(editor, window.get());
    EXPECT_EQ(TextCommands::editorText(editor), "[" + QString(48, QLatin1Char('x')) + "]");

    setText(QStringLiteral("[]"), 1, 0);
    QApplication::clipboard()->setText(QString(49, QLatin1Char('x')));
    TextCommands::pasteAsPlainText(editor, window.get());
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("[]"));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith(QStringLiteral("Pasteboard too Long\n\n")));
}

TEST_F(TextCommandsTest, EveryCommandIsBoundToAMenuItemThatExists) {
    // The commands are tied to menu items by name, so a renamed item would go unnoticed by the
    // compiler; the trace names the entry that has no match.
    for (const auto& command : TextCommands::menuCommands()) {
        SCOPED_TRACE(command.itemName);
        EXPECT_NE(MainMenuBar::instance()->item(QString::fromUtf8(command.itemName)), nullptr);
    }
}
