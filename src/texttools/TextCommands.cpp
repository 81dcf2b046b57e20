#include "texttools/TextCommands.h"

#include "markdown/HTMLParser.h"
#include "texttools/EditorCommands.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextWorkers.h"
#include "texttools/wConcatLines.h"
#include "texttools/wNumberLinesSettings.h"
#include "texttools/wPrefixSuffixProcess.h"
#include "texttools/wPrefixSuffixSettings.h"
#include "texttools/wTextReplace.h"
#include "ui/IdleLockTimer.h"
#include "ui/ProgramServices.h"
#include "ui/ResultInsertion.h"
#include "ui/UserMessage.h"

#include <QAbstractUndoItem>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {
// Notes a change to a document's text made by anyone but the command.
struct ChangeWatch {
    explicit ChangeWatch(QTextDocument* document) {
        QObject::connect(document, &QTextDocument::contentsChange, &context, [this](int, int, int) {
            if (!ownEdit)
                changed = true;
        });
    }
    bool changed = false;
    bool ownEdit = false;
    QObject context;
};

// What the editor showed as a command began to ask its question: the answer belongs to that text. Another snippet
// shown meanwhile (a file handed over), or any other change, and the command leaves the editor alone and says so.
class AskedAbout {
public:
    explicit AskedAbout(QPlainTextEdit* editor)
        : m_editor(editor), m_document(editor->document()), m_watch(m_document) {}

    bool stillShown(const QString& commandName, QWidget* window) const {
        if (m_editor && m_document && m_editor->document() == m_document && !m_watch.changed)
            return true;
        UserMessage::show(commandName + QStringLiteral(" not done\n\nThe text in the editor changed while you "
                                                       "answered, so nothing was changed."),
                          m_editor ? window : nullptr);
        return false;
    }

private:
    QPointer<QPlainTextEdit> m_editor;
    QPointer<QTextDocument> m_document;
    ChangeWatch m_watch;
};

TextCommands::RunResult runOnText(QPlainTextEdit* editor, QWidget* window, const QString& commandName,
                                  const QString& label, std::function<QString(const QString&, const CancelToken&)> f) {
    const QString text = TextCommands::editorText(editor);
    return TextCommands::runTextCommand(
        editor, window, commandName, label,
        [text, f = std::move(f)](const CancelToken& cancel) { return f(text, cancel); });
}

bool busy() {
    return TextCommands::processingText().load(std::memory_order_acquire);
}

struct Selection {
    qsizetype start;
    qsizetype length;
};

Selection selectionOf(const QPlainTextEdit* editor) {
    const QTextCursor cursor = editor->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Makes the change a command done at once makes of the editor's text (none when there is nothing to change) and
// applies it. When the part it replaces (the whole text or the selection) has many lines, the change is made on
// the worker and goes in in steps behind the progress sheet, as a threaded command's result does, so that the
// window answers meanwhile; the selection is then set as the change says.
using MakeChange = std::function<std::optional<EditorChange>(const QString& text)>;
void applyMade(QPlainTextEdit* editor, QWidget* window, const QString& commandName, const QString& label,
               bool wholeText, MakeChange make) {
    const QString text = TextCommands::editorText(editor);
    const Selection selection = selectionOf(editor);
    const QStringView replaced =
        wholeText ? QStringView(text) : QStringView(text).mid(selection.start, selection.length);
    if (replaced.count(u'\n') < TextCommands::linesChangedAtOnce - 1) {
        if (const std::optional<EditorChange> change = make(text))
            TextCommands::applyChange(editor, *change);
        return;
    }
    QPointer<QPlainTextEdit> target(editor);
    // Written by the work before its thread ends, read once the command has put the text in.
    auto made = std::make_shared<std::optional<EditorChange>>();
    const TextCommands::RunResult result = TextCommands::runTextCommand(
        editor, window, commandName, label, [text, make = std::move(make), made](const CancelToken&) {
            *made = make(text);
            // Nothing to change ends the command as a cancel does: quietly, the text as it was.
            if (!*made)
                throw TextCommandCancelled();
            return (*made)->appliedTo(text);
        });
    if (result != TextCommands::RunResult::Applied || !target || !*made)
        return;
    QTextCursor cursor(target->document());
    const int end = cursor.document()->characterCount() - 1;
    const auto clamp = [end](qsizetype position) {
        return int(std::clamp<qsizetype>(position, 0, end));
    };
    cursor.setPosition(clamp((*made)->selectionStart));
    cursor.setPosition(clamp((*made)->selectionStart + (*made)->selectionLength), QTextCursor::KeepAnchor);
    target->setTextCursor(cursor);
}

// A whole-text command that keeps the selection where it was.
void rewriteKeepingSelection(QPlainTextEdit* editor, QWidget* window, const QString& commandName, const QString& label,
                             QString (*rewrite)(const QString&)) {
    const Selection selection = selectionOf(editor);
    applyMade(editor, window, commandName, label, true,
              [rewrite, selection](const QString& text) -> std::optional<EditorChange> {
                  QString rewritten = rewrite(text);
                  if (rewritten == text)
                      return std::nullopt;
                  return EditorChange{0, text.size(), std::move(rewritten), selection.start, selection.length};
              });
}

void changeCase(QPlainTextEdit* editor, QWidget* window, const QString& commandName, const QString& label,
                EditorCommands::LetterCase letterCase) {
    const Selection selection = selectionOf(editor);
    applyMade(editor, window, commandName, label, selection.length < 1, [selection, letterCase](const QString& text) {
        return std::optional(EditorCommands::changeCase(text, selection.start, selection.length, letterCase));
    });
}
} // namespace

std::atomic<bool>& TextCommands::processingText() {
    static std::atomic<bool> withoutApp{false};
    ProgramServices* program = ProgramServices::instance();
    return program ? program->textCommandRunning() : withoutApp;
}

QString TextCommands::editorText(const QPlainTextEdit* editor) {
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString TextCommands::selectedText(const QPlainTextEdit* editor) {
    return editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

namespace {
bool admits(QPlainTextEdit* editor, qsizetype start, qsizetype end, const QString& text) {
    return SnippetTextEdit::admits(editor, start, end, text, QStringLiteral("The text was left as it was."),
                                   editor->window());
}
} // namespace

bool TextCommands::replaceWholeText(QPlainTextEdit* editor, const QString& text) {
    if (!admits(editor, 0, editor->document()->characterCount(), text))
        return false;
    SnippetTextEdit::announceArrival(editor, text);
    const QFont font = editor->font();
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
    if (editor->font() != font)
        editor->setFont(font);
    return true;
}

bool TextCommands::applyChange(QPlainTextEdit* editor, const EditorChange& change) {
    if (!admits(editor, change.start, change.start + change.removed, change.inserted))
        return false;
    SnippetTextEdit::announceArrival(editor, change.inserted);
    QTextCursor cursor(editor->document());
    const int end = cursor.document()->characterCount() - 1;
    const auto clamp = [end](qsizetype position) {
        return int(std::clamp<qsizetype>(position, 0, end));
    };
    cursor.setPosition(clamp(change.start));
    cursor.setPosition(clamp(change.start + change.removed), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(change.inserted);
    cursor.endEditBlock();
    const int newEnd = editor->document()->characterCount() - 1;
    const auto clampNew = [newEnd](qsizetype position) {
        return int(std::clamp<qsizetype>(position, 0, newEnd));
    };
    cursor.setPosition(clampNew(change.selectionStart));
    cursor.setPosition(clampNew(change.selectionStart + change.selectionLength), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    return true;
}

namespace {
// The result goes into the editor in steps of about this long, with the event loop served between them: the
// document needs seconds for a million lines, and the window must neither freeze nor lose its Cancel meanwhile.
constexpr double stepMilliseconds = 40;

enum class Insertion { Done, Cancelled, Interrupted };

// The pieces of the old text the steps have taken out, its end first: the old text is what the document still holds
// of it (after the new text's first newLength characters) followed by these, last taken first.
struct TakenOut {
    QStringList pieces;
    qsizetype newLength = 0;

    QString oldText(const QString& shown) const {
        QString old = shown.mid(newLength);
        for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece)
            old += *piece;
        return old;
    }
};

// The undo entry of a replacement made in steps: one for the whole of it, however many steps put it in. While the
// steps run, each goes in from inside this entry, where the document records nothing of its own; so the steps, and a
// cancel giving the old text back in steps, leave one entry or none, never thousands to undo at once. Once the steps
// are done, undo and redo each put the text that is not shown back whole.
class SteppedReplacement : public QAbstractUndoItem {
public:
    SteppedReplacement(QTextDocument* document, std::shared_ptr<bool> alive)
        : m_document(document), m_alive(std::move(alive)) {
        *m_alive = true;
    }
    ~SteppedReplacement() override { *m_alive = false; }

    // One step as an edit the document does not record, in two halves: the entry is first taken back (which
    // changes nothing), then done again with the step. The entry is the newest of the document's.
    void takeBack() {
        m_step = [] {
        };
        m_document->undo();
    }
    void doAgainWith(const std::function<void()>& edit) {
        m_step = edit;
        m_document->redo();
        m_step = nullptr;
    }
    // Takes the entry out of the document's history, once the old text is back.
    void drop() {
        m_step = [] {
        };
        m_document->undo();
        m_document->clearUndoRedoStacks(QTextDocument::RedoStack);
    }
    // The steps are over: what the document shows is what they left.
    void stepsLeft(TakenOut takenOut) { m_takenOut = std::move(takenOut); }

    void undo() override {
        if (m_step)
            return;
        swap();
    }
    void redo() override {
        if (m_step) {
            m_step();
            return;
        }
        swap();
    }

private:
    void swap() {
        QString shown = m_document->toRawText();
        if (!m_swapped) {
            m_other = m_takenOut.oldText(shown);
            m_takenOut = {};
            m_swapped = true;
        }
        QTextCursor cursor(m_document);
        cursor.select(QTextCursor::Document);
        cursor.insertText(m_other);
        m_other = std::move(shown);
    }

    QTextDocument* m_document;
    std::shared_ptr<bool> m_alive;
    std::function<void()> m_step;
    TakenOut m_takenOut;
    bool m_swapped = false;
    QString m_other;
};

// Puts text in place of the editor's whole text as one undoable edit, new text first, then the old text taken out
// from its end. The editor's own signals wait for the last step, so the window hears of one change, or of none when
// the insertion stops. A cancel gives the old text back in steps as well, and leaves the undo history as it was; a
// change from elsewhere (interrupted) leaves the text to whoever made it. The caller keeps input from the window
// meanwhile.
Insertion replaceInSteps(QPlainTextEdit* editor, const QString& text, ChangeWatch& watch,
                         const std::function<bool()>& cancelled, const std::function<void(double)>& progress) {
    QPointer<QPlainTextEdit> target(editor);
    QPointer<QTextDocument> document(editor->document());
    const QFont font = editor->font();
    const int anchor = editor->textCursor().anchor();
    const int position = editor->textCursor().position();
    const qsizetype oldLength = document->characterCount() - 1;
    const double total = std::max<double>(1, text.size() + oldLength);

    // With undo on, every step goes in through the command's one entry; without, straight.
    auto entryAlive = std::make_shared<bool>(false);
    SteppedReplacement* entry = nullptr;
    const int undoSteps = document->availableUndoSteps();
    if (document->isUndoRedoEnabled()) {
        entry = new SteppedReplacement(document, entryAlive);
        document->appendUndoItem(entry);
    }
    TakenOut takenOut;
    const auto leave = [&](Insertion how) {
        if (how != Insertion::Cancelled && entry && *entryAlive)
            entry->stepsLeft(std::move(takenOut));
        return how;
    };
    // Nobody else has changed the document (and so its history) since the last step.
    const auto ours = [&] {
        return target && document && target->document() == document && !watch.changed &&
               (!entry ||
                (*entryAlive && document->availableUndoSteps() == undoSteps + 1 && !document->isRedoAvailable()));
    };
    const auto edit = [&](bool quiet, const std::function<void(QTextCursor&)>& change) {
        watch.ownEdit = true;
        const auto apply = [&] {
            QTextCursor cursor(document);
            cursor.beginEditBlock();
            change(cursor);
            cursor.endEditBlock();
        };
        if (entry) {
            // The window hears nothing of the half that changes nothing.
            const QSignalBlocker blocked(editor);
            entry->takeBack();
        }
        const QSignalBlocker blocked(quiet ? editor : nullptr);
        if (entry)
            entry->doAgainWith(apply);
        else
            apply();
        watch.ownEdit = false;
    };
    // A step's size follows the time the last one took.
    qsizetype stepCharacters = 16 * 1024;
    const auto timed = [&stepCharacters](const std::function<void()>& step) {
        QElapsedTimer timer;
        timer.start();
        step();
        const double elapsed = std::max(1.0, timer.nsecsElapsed() / 1e6);
        stepCharacters = std::clamp<qsizetype>(qsizetype(stepCharacters * std::min(2.0, stepMilliseconds / elapsed)),
                                               1024, 64 * 1024 * 1024);
    };
    // The end of the next piece of at least stepCharacters from from, at a line end where there is one (the
    // document's own text ends its lines with paragraph separators).
    const auto pieceEnd = [&stepCharacters](const QString& of, qsizetype from, QChar lineEnd) {
        const qsizetype stop = of.indexOf(lineEnd, from + stepCharacters);
        return stop < 0 ? of.size() : stop + 1;
    };
    const auto taken = [&takenOut] {
        return takenOut.newLength;
    };

    for (;;) {
        const int end = document->characterCount() - 1;
        const qsizetype stop = taken() < text.size() ? pieceEnd(text, taken(), QLatin1Char('\n')) : taken();
        int removeFrom = -1;
        if (taken() >= text.size() && end > taken()) {
            const int from = std::max<qsizetype>(taken(), end - stepCharacters);
            removeFrom = std::max<int>(taken(), document->findBlock(from).position());
        }
        const bool last = (taken() >= text.size() && (removeFrom < 0 || removeFrom == taken())) ||
                          (stop >= text.size() && oldLength == 0);
        timed([&] {
            edit(!last, [&](QTextCursor& cursor) {
                if (taken() < text.size()) {
                    cursor.setPosition(int(taken()));
                    cursor.insertText(text.mid(taken(), stop - taken()));
                } else if (removeFrom >= 0) {
                    cursor.setPosition(removeFrom);
                    cursor.setPosition(end, QTextCursor::KeepAnchor);
                    takenOut.pieces << cursor.selectedText();
                    cursor.removeSelectedText();
                }
            });
        });
        takenOut.newLength = stop;
        if (last)
            break;
        progress((taken() + oldLength - (document->characterCount() - 1 - taken())) / total);
        QCoreApplication::processEvents();
        if (!ours())
            return leave(Insertion::Interrupted);
        if (!cancelled())
            continue;

        // The old text comes back in steps as the new one went in: its pieces taken out first, last taken first,
        // then the new text goes.
        while (!takenOut.pieces.isEmpty() || taken() > 0) {
            timed([&] {
                edit(true, [&](QTextCursor& cursor) {
                    if (!takenOut.pieces.isEmpty()) {
                        QString& piece = takenOut.pieces.last();
                        const qsizetype pieceStop = pieceEnd(piece, 0, QChar::ParagraphSeparator);
                        cursor.movePosition(QTextCursor::End);
                        cursor.insertText(piece.left(pieceStop));
                        if (pieceStop < piece.size())
                            piece.remove(0, pieceStop);
                        else
                            takenOut.pieces.removeLast();
                    } else {
                        const int from =
                            document->findBlock(int(std::max<qsizetype>(0, taken() - stepCharacters))).position();
                        cursor.setPosition(from);
                        cursor.setPosition(int(taken()), QTextCursor::KeepAnchor);
                        cursor.removeSelectedText();
                        takenOut.newLength = from;
                    }
                });
            });
            progress((taken() + oldLength - (document->characterCount() - 1 - taken())) / total);
            QCoreApplication::processEvents();
            if (!ours())
                return leave(Insertion::Interrupted);
        }
        const QSignalBlocker quiet(target);
        watch.ownEdit = true;
        if (entry)
            entry->drop();
        watch.ownEdit = false;
        QTextCursor selection(document);
        selection.setPosition(anchor);
        selection.setPosition(position, QTextCursor::KeepAnchor);
        target->setTextCursor(selection);
        return leave(Insertion::Cancelled);
    }
    QTextCursor cursor(document);
    cursor.setPosition(int(taken()));
    editor->setTextCursor(cursor);
    if (editor->font() != font)
        editor->setFont(font);
    return leave(Insertion::Done);
}
} // namespace

TextCommands::RunResult TextCommands::runTextCommand(QPlainTextEdit* editor, QWidget* window,
                                                     const QString& commandName, const QString& label,
                                                     TextCommandRunner::Work work) {
    if (!editor)
        return RunResult::Refused;
    QPointer<QPlainTextEdit> target(editor);
    QPointer<QTextDocument> document(editor->document());
    // The result belongs to the text it was made from: a change meanwhile (another snippet shown) is noticed
    // as it happens, rather than by reading a long text again to compare.
    ChangeWatch watch(document);

    TextCommandRunner runner(processingText());
    QEventLoop wait;
    QObject::connect(&runner, &TextCommandRunner::finished, &wait, &QEventLoop::quit);
    if (!runner.start(std::move(work)))
        return RunResult::Refused;

    bool cancelled = false;
    QPointer<wPrefixSuffixProcess> sheet = new wPrefixSuffixProcess(window);
    if (!label.isEmpty())
        sheet->lProcessName->setText(label);
    sheet->onCancel = [&runner, &cancelled] {
        cancelled = true;
        runner.cancel();
    };
    sheet->show();
    // The program must not lock itself while a command runs.
    ProgramServices::restartIdleTimer();
    QTimer keepAwake;
    QObject::connect(&keepAwake, &QTimer::timeout, &keepAwake, &ProgramServices::restartIdleTimer);
    keepAwake.start(1000);
    if (runner.isRunning())
        wait.exec();
    const auto closeSheet = [&sheet] {
        if (sheet) {
            sheet->finish();
            delete sheet;
        }
    };

    const TextCommandRunner::Result result = runner.result();
    switch (result.outcome) {
    case TextCommandRunner::Outcome::Cancelled:
        closeSheet();
        return RunResult::Cancelled;
    case TextCommandRunner::Outcome::Failed:
        closeSheet();
        UserMessage::show(commandName + QStringLiteral(" failed\n\n") + result.failure, window);
        return RunResult::Failed;
    case TextCommandRunner::Outcome::Done:
        break;
    }
    if (cancelled) {
        closeSheet();
        return RunResult::Cancelled;
    }
    // A line too long for the snippet editor would freeze it at every key: the text stays as it was, and says why.
    if (target) {
        if (const std::optional<QString> tooLong =
                SnippetTextEdit::refusal(target, 0, target->document()->characterCount(), result.text)) {
            closeSheet();
            UserMessage::show(commandName + QStringLiteral(" failed\n\n") + *tooLong +
                                  QStringLiteral(" The text was left as it was."),
                              window);
            return RunResult::Failed;
        }
    }
    // The editor may have gone, or show another snippet or other text by now. While the result goes in, the
    // command still counts as running, so no other one starts.
    bool idle = false;
    if (!target || target->document() != document || watch.changed ||
        !processingText().compare_exchange_strong(idle, true)) {
        closeSheet();
        return RunResult::Discarded;
    }
    if (sheet)
        sheet->ProgressBar1->setRange(0, 1000);
    SnippetTextEdit::announceArrival(target, result.text);
    Insertion insertion = Insertion::Interrupted;
    {
        const ResultInsertion::Running running;
        insertion = replaceInSteps(
            target, result.text, watch, [&cancelled] { return cancelled; },
            [&sheet](double done) {
                if (sheet)
                    sheet->ProgressBar1->setValue(int(done * 1000));
            });
    }
    processingText().store(false, std::memory_order_release);
    keepAwake.stop();
    closeSheet();
    switch (insertion) {
    case Insertion::Done:
        return RunResult::Applied;
    case Insertion::Cancelled:
        return RunResult::Cancelled;
    case Insertion::Interrupted:
        break;
    }
    return RunResult::Discarded;
}

void TextCommands::doAddEndOfLine(QPlainTextEdit* editor, QWidget* window) {
    runOnText(
        editor, window, QStringLiteral("Add End of Line"), QStringLiteral("Adding End of Line"),
        [](const QString& text, const CancelToken& cancel) { return TextWorkers::insertEndOfLine(text, cancel); });
}

void TextCommands::doRemoveEndOfLine(QPlainTextEdit* editor, QWidget* window) {
    runOnText(
        editor, window, QStringLiteral("Remove End of Line"), QStringLiteral("Removing End of Line"),
        [](const QString& text, const CancelToken& cancel) { return TextWorkers::removeEndOfLine(text, cancel); });
}

void TextCommands::doConcatenateStrings(QPlainTextEdit* editor, QWidget* window) {
    if (busy())
        return;
    const AskedAbout shown(editor);
    const std::optional<QString> asked = wConcatLines::ask(window);
    if (!asked || !shown.stillShown(QStringLiteral("Concatenate Lines"), window))
        return;
    const QString separator = *asked;
    runOnText(editor, window, QStringLiteral("Concatenate Lines"),
              QStringLiteral("Concatenating Lines with: ") + separator,
              [separator](const QString& text, const CancelToken& cancel) {
                  return TextWorkers::concatLines(text, separator, cancel);
              });
}

void TextCommands::doDeleteTags(QPlainTextEdit* editor, QWidget* window) {
    if (busy())
        return;
    const QString page = HTMLParser(editorText(editor)).Parse(false);
    runTextCommand(editor, window, QStringLiteral("Delete Tags"), QStringLiteral("Deleting Tags"),
                   [page](const CancelToken& cancel) { return TextWorkers::deleteTags(page, cancel); });
}

void TextCommands::doDeleteDuplicatedLines(QPlainTextEdit* editor, QWidget* window) {
    runOnText(editor, window, QStringLiteral("Delete Duplicated Lines"), QStringLiteral("Deleting Duplicated Lines"),
              [](const QString& text, const CancelToken& cancel) {
                  return TextWorkers::deleteDuplicatedLines(text, cancel);
              });
}

void TextCommands::doSortLines(QPlainTextEdit* editor, QWidget* window) {
    runOnText(editor, window, QStringLiteral("Sort Lines"), QStringLiteral("Sorting Lines"),
              [](const QString& text, const CancelToken& cancel) { return TextWorkers::sortLines(text, cancel); });
}

void TextCommands::DoStratightQuotes(QPlainTextEdit* editor, QWidget* window) {
    runOnText(
        editor, window, QStringLiteral("Straighten Quotes"), QStringLiteral("Stragighting Quotes"),
        [](const QString& text, const CancelToken& cancel) { return TextWorkers::straightenQuotes(text, cancel); });
}

void TextCommands::doLineNumbers(QPlainTextEdit* editor, QWidget* window) {
    if (busy())
        return;
    const AskedAbout shown(editor);
    const std::optional<TextWorkers::NumberLinesSettings> settings = wNumberLinesSettings::ask(window);
    if (!settings || !shown.stillShown(QStringLiteral("Add/Remove Line Numbers"), window))
        return;
    runOnText(editor, window, QStringLiteral("Add/Remove Line Numbers"), QStringLiteral("Numering Lines"),
              [settings](const QString& text, const CancelToken& cancel) {
                  return TextWorkers::numberLines(text, *settings, cancel);
              });
}

void TextCommands::settingsPrefixSuffix(QPlainTextEdit* editor, QWidget* window) {
    if (busy())
        return;
    const AskedAbout shown(editor);
    const std::optional<TextWorkers::PrefixSuffixSettings> settings = wPrefixSuffixSettings::ask(window);
    if (!settings || !shown.stillShown(QStringLiteral("Prefix / Suffix"), window))
        return;
    // The sheet keeps its own caption as the label.
    runOnText(editor, window, QStringLiteral("Prefix / Suffix"), QString(),
              [settings](const QString& text, const CancelToken& cancel) {
                  return TextWorkers::prefixSuffixProcess(text, *settings, cancel);
              });
}

void TextCommands::capitalizeWords(QPlainTextEdit* editor, QWidget* window) {
    rewriteKeepingSelection(editor, window, QStringLiteral("Capitalize Words"), QStringLiteral("Capitalizing Words"),
                            EditorCommands::titleCase);
}

void TextCommands::capitalizeSentences(QPlainTextEdit* editor, QWidget* window) {
    rewriteKeepingSelection(editor, window, QStringLiteral("Capitalize Sentences"),
                            QStringLiteral("Capitalizing Sentences"), EditorCommands::capitalizeLines);
}

void TextCommands::lowercase(QPlainTextEdit* editor, QWidget* window) {
    changeCase(editor, window, QStringLiteral("Lowercase"), QStringLiteral("Lowercasing"),
               EditorCommands::LetterCase::Lower);
}

void TextCommands::uppercase(QPlainTextEdit* editor, QWidget* window) {
    changeCase(editor, window, QStringLiteral("Uppercase"), QStringLiteral("Uppercasing"),
               EditorCommands::LetterCase::Upper);
}

void TextCommands::trimLines(QPlainTextEdit* editor, QWidget* window) {
    rewriteKeepingSelection(editor, window, QStringLiteral("Trim Lines"), QStringLiteral("Trimming Lines"),
                            EditorCommands::trimLines);
}

void TextCommands::trimSelection(QPlainTextEdit* editor, QWidget* window) {
    const Selection selection = selectionOf(editor);
    if (selection.length > 0) {
        applyMade(editor, window, QStringLiteral("Trim Selection"), QStringLiteral("Trimming Selection"), false,
                  [selection](const QString& text) {
                      return std::optional(EditorCommands::trimSelection(text, selection.start, selection.length));
                  });
    }
}

void TextCommands::DoDetab(QPlainTextEdit* editor, QWidget* window) {
    rewriteKeepingSelection(editor, window, QStringLiteral("Shift Left"), QStringLiteral("Shifting Left"),
                            EditorCommands::shiftLeft);
}

void TextCommands::doEntab(QPlainTextEdit* editor, QWidget* window) {
    const QString text = editorText(editor);
    // Many lines are shifted on the worker and go in in steps; the caret ends after the text either way.
    if (text.count(u'\n') < linesChangedAtOnce - 1)
        replaceWholeText(editor, EditorCommands::shiftRight(text));
    else
        runTextCommand(editor, window, QStringLiteral("Shift Right"), QStringLiteral("Shifting Right"),
                       [text](const CancelToken&) { return EditorCommands::shiftRight(text); });
}

void TextCommands::DoExchangeCharacters(QPlainTextEdit* editor, QWidget*) {
    if (const auto change = EditorCommands::exchangeCharacters(editorText(editor), selectionOf(editor).start))
        applyChange(editor, *change);
}

namespace {
void repeatLast(QPlainTextEdit* editor, QWidget* window, bool withSubstitution) {
    const Selection selection = selectionOf(editor);
    const AskedAbout shown(editor);
    bool endedByQuit = false;
    const EditorChange change =
        EditorCommands::repeatLastLine(TextCommands::editorText(editor), selection.start, selection.length,
                                       withSubstitution, [window, &endedByQuit](const QString& selected) {
                                           const std::optional<QString> asked =
                                               wTextReplace::ask(window, QStringLiteral("New Text:"), selected);
                                           endedByQuit = !asked;
                                           return asked.value_or(selected);
                                       });
    if (endedByQuit || !shown.stillShown(withSubstitution ? QStringLiteral("Repeat Last Line with Substitution")
                                                          : QStringLiteral("Repeat Last Line"),
                                         window))
        return;
    TextCommands::applyChange(editor, change);
    // The copy is the last line: bring it into view.
    editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
}
} // namespace

void TextCommands::repeatLastLine(QPlainTextEdit* editor, QWidget* window) {
    repeatLast(editor, window, false);
}

void TextCommands::repeatLastLineWithSubstitution(QPlainTextEdit* editor, QWidget* window) {
    repeatLast(editor, window, true);
}

void TextCommands::pasteAsPlainText(QPlainTextEdit* editor, QWidget* window) {
    const QString text = QApplication::clipboard()->text();
    if (!EditorCommands::fitsPasteAsPlainText(text)) {
        UserMessage::show(QStringLiteral("Pasteboard too Long\n\nThe Pasteboard text lenght is too long for pasting "
                                         "it into Verbatix."),
                          window);
        return;
    }
    const QTextCursor cursor = editor->textCursor();
    if (!SnippetTextEdit::admits(editor, cursor.selectionStart(), cursor.selectionEnd(), text,
                                 QStringLiteral("Nothing was put in."), window))
        return;
    SnippetTextEdit::announceArrival(editor, text);
    editor->textCursor().insertText(text);
}

const std::vector<TextCommands::MenuCommand>& TextCommands::menuCommands() {
    static const std::vector<MenuCommand> commands = {
        {"TextAddRemoveLineNumbers…", &TextCommands::doLineNumbers, true},
        {"TextAddEndofLine", &TextCommands::doAddEndOfLine, true},
        {"TextRemoveEndofLine", &TextCommands::doRemoveEndOfLine, true},
        {"TextConcatLines", &TextCommands::doConcatenateStrings, true},
        {"TextCapitalizeWords", &TextCommands::capitalizeWords, true},
        {"TextCapitalizeSentences", &TextCommands::capitalizeSentences, true},
        {"TextDeleteTags", &TextCommands::doDeleteTags, true},
        {"TextEchangeCharacters", &TextCommands::DoExchangeCharacters, true},
        {"TextLowercase", &TextCommands::lowercase, true},
        {"TextUppercase", &TextCommands::uppercase, true},
        {"TextPrefixSuffi", &TextCommands::settingsPrefixSuffix, true},
        {"TextDeleteDuplicatedLines", &TextCommands::doDeleteDuplicatedLines, true},
        {"TextRepeatLastLine", &TextCommands::repeatLastLine, true},
        {"RepeatLineWithSubstitution", &TextCommands::repeatLastLineWithSubstitution, true},
        {"TextShiftRight", &TextCommands::doEntab, true},
        {"TextShiftLeft", &TextCommands::DoDetab, true},
        {"TextSortLine", &TextCommands::doSortLines, true},
        {"TextStraightenQuotes", &TextCommands::DoStratightQuotes, true},
        {"TextTrimLines", &TextCommands::trimLines, true},
        {"TextTrimSelection", &TextCommands::trimSelection, true},
        {"EditPasteasPlainText", &TextCommands::pasteAsPlainText, false},
    };
    return commands;
}
