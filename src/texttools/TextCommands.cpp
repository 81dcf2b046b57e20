#include "texttools/TextCommands.h"

#include "app/App.h"
#include "app/IdleLockTimer.h"
#include "app/UserMessage.h"
#include "markdown/HTMLParser.h"
#include "texttools/EditorCommands.h"
#include "texttools/TextWorkers.h"
#include "texttools/wConcatLines.h"
#include "texttools/wNumberLinesSettings.h"
#include "texttools/wPrefixSuffixProcess.h"
#include "texttools/wPrefixSuffixSettings.h"
#include "texttools/wTextReplace.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace {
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

void resetIdleTimer() {
    if (App* app = App::instance(); app && app->blokerTimer)
        app->blokerTimer->reset();
}

struct Selection {
    qsizetype start;
    qsizetype length;
};

Selection selectionOf(const QPlainTextEdit* editor) {
    const QTextCursor cursor = editor->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// A whole-text command that keeps the selection where it was.
void rewriteKeepingSelection(QPlainTextEdit* editor, QString (*rewrite)(const QString&)) {
    const QString text = TextCommands::editorText(editor);
    const QString rewritten = rewrite(text);
    if (rewritten == text)
        return;
    const Selection selection = selectionOf(editor);
    TextCommands::applyChange(editor, EditorChange{0, text.size(), rewritten, selection.start, selection.length});
}
} // namespace

std::atomic<bool>& TextCommands::processingText() {
    static std::atomic<bool> withoutApp{false};
    App* app = App::instance();
    return app ? app->processingText : withoutApp;
}

QString TextCommands::editorText(const QPlainTextEdit* editor) {
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void TextCommands::replaceWholeText(QPlainTextEdit* editor, const QString& text) {
    const QFont font = editor->font();
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
    if (editor->font() != font)
        editor->setFont(font);
}

void TextCommands::applyChange(QPlainTextEdit* editor, const EditorChange& change) {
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
}

TextCommands::RunResult TextCommands::runTextCommand(QPlainTextEdit* editor, QWidget* window,
                                                     const QString& commandName, const QString& label,
                                                     TextCommandRunner::Work work) {
    if (!editor)
        return RunResult::Refused;
    QPointer<QPlainTextEdit> target(editor);
    QPointer<QTextDocument> document(editor->document());
    const QString before = editorText(editor);

    TextCommandRunner runner(processingText());
    QEventLoop wait;
    QObject::connect(&runner, &TextCommandRunner::finished, &wait, &QEventLoop::quit);
    if (!runner.start(std::move(work)))
        return RunResult::Refused;

    QPointer<wPrefixSuffixProcess> sheet = new wPrefixSuffixProcess(window);
    if (!label.isEmpty())
        sheet->lProcessName->setText(label);
    sheet->onCancel = [&runner] {
        runner.cancel();
    };
    sheet->show();
    // The program must not lock itself while a command runs.
    resetIdleTimer();
    QTimer keepAwake;
    QObject::connect(&keepAwake, &QTimer::timeout, &keepAwake, resetIdleTimer);
    keepAwake.start(1000);
    if (runner.isRunning())
        wait.exec();
    keepAwake.stop();
    if (sheet) {
        sheet->finish();
        delete sheet;
    }

    const TextCommandRunner::Result result = runner.result();
    switch (result.outcome) {
    case TextCommandRunner::Outcome::Cancelled:
        return RunResult::Cancelled;
    case TextCommandRunner::Outcome::Failed:
        UserMessage::show(commandName + QStringLiteral(" failed\n\n") + result.failure, window);
        return RunResult::Failed;
    case TextCommandRunner::Outcome::Done:
        break;
    }
    // The editor may have gone, or show another snippet or other text by now: the result belongs to
    // the text it was made from only.
    if (!target || target->document() != document || editorText(target) != before)
        return RunResult::Discarded;
    replaceWholeText(target, result.text);
    return RunResult::Applied;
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
    const QString separator = wConcatLines::ask(window);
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
    const TextWorkers::NumberLinesSettings settings = wNumberLinesSettings::ask(window);
    runOnText(editor, window, QStringLiteral("Add/Remove Line Numbers"), QStringLiteral("Numering Lines"),
              [settings](const QString& text, const CancelToken& cancel) {
                  return TextWorkers::numberLines(text, settings, cancel);
              });
}

void TextCommands::settingsPrefixSuffix(QPlainTextEdit* editor, QWidget* window) {
    if (busy())
        return;
    const TextWorkers::PrefixSuffixSettings settings = wPrefixSuffixSettings::ask(window);
    // The sheet keeps its own caption as the label.
    runOnText(editor, window, QStringLiteral("Prefix / Suffix"), QString(),
              [settings](const QString& text, const CancelToken& cancel) {
                  return TextWorkers::prefixSuffixProcess(text, settings, cancel);
              });
}

void TextCommands::capitalizeWords(QPlainTextEdit* editor, QWidget*) {
    rewriteKeepingSelection(editor, EditorCommands::titleCase);
}

void TextCommands::capitalizeSentences(QPlainTextEdit* editor, QWidget*) {
    rewriteKeepingSelection(editor, EditorCommands::capitalizeLines);
}

void TextCommands::lowercase(QPlainTextEdit* editor, QWidget*) {
    const Selection selection = selectionOf(editor);
    applyChange(editor, EditorCommands::changeCase(editorText(editor), selection.start, selection.length,
                                                   EditorCommands::LetterCase::Lower));
}

void TextCommands::uppercase(QPlainTextEdit* editor, QWidget*) {
    const Selection selection = selectionOf(editor);
    applyChange(editor, EditorCommands::changeCase(editorText(editor), selection.start, selection.length,
                                                   EditorCommands::LetterCase::Upper));
}

void TextCommands::trimLines(QPlainTextEdit* editor, QWidget*) {
    rewriteKeepingSelection(editor, EditorCommands::trimLines);
}

void TextCommands::trimSelection(QPlainTextEdit* editor, QWidget*) {
    const Selection selection = selectionOf(editor);
    if (selection.length > 0)
        applyChange(editor, EditorCommands::trimSelection(editorText(editor), selection.start, selection.length));
}

void TextCommands::DoDetab(QPlainTextEdit* editor, QWidget*) {
    rewriteKeepingSelection(editor, EditorCommands::shiftLeft);
}

void TextCommands::doEntab(QPlainTextEdit* editor, QWidget*) {
    replaceWholeText(editor, EditorCommands::shiftRight(editorText(editor)));
}

void TextCommands::DoExchangeCharacters(QPlainTextEdit* editor, QWidget*) {
    if (const auto change = EditorCommands::exchangeCharacters(editorText(editor), selectionOf(editor).start))
        applyChange(editor, *change);
}

namespace {
void repeatLast(QPlainTextEdit* editor, QWidget* window, bool withSubstitution) {
    const Selection selection = selectionOf(editor);
    const EditorChange change = EditorCommands::repeatLastLine(
        TextCommands::editorText(editor), selection.start, selection.length, withSubstitution,
        [window](const QString& selected) { return wTextReplace::ask(window, QStringLiteral("New Text:"), selected); });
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
