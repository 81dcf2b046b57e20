#pragma once

#include "texttools/TextCommandRunner.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class QObject;
class QPlainTextEdit;
class QWidget;
struct EditorChange;

// The Text menu's commands on an editor, each given the editor and the window it belongs to. Every
// change reaches the editor as one undoable edit and leaves the clipboard alone. The threaded
// commands run behind a progress sheet modal to the window; only one runs at a time in the program.
class TextCommands {
public:
    enum class RunResult { Applied, Refused, Cancelled, Failed, Discarded };

    // One menu item and its command. Commands of the Text menu show the editor page first.
    struct MenuCommand {
        const char* itemName;
        void (*run)(QPlainTextEdit* editor, QWidget* window);
        bool showsEditorPage;
    };
    // Every command here, by the name of its menu item.
    static const std::vector<MenuCommand>& menuCommands();

    // The flag that a threaded command is running, shared with every window.
    static std::atomic<bool>& processingText();

    // The editor's text with every character as stored (no-break spaces and line separators kept),
    // line ends as LF.
    static QString editorText(const QPlainTextEdit* editor);
    // The selection the same way: its line ends come from the document as paragraph separators.
    static QString selectedText(const QPlainTextEdit* editor);
    // Puts text in place of the whole text as one undoable edit; nothing stays selected and the caret
    // ends after the text. The text size is kept. Both refuse (and say so) a change that would make a line
    // too long for the snippet editor: false.
    static bool replaceWholeText(QPlainTextEdit* editor, const QString& text);
    static bool applyChange(QPlainTextEdit* editor, const EditorChange& change);

    // The threaded sequence: work runs while the sheet shows label; its text then replaces the
    // editor's as one undoable edit, in steps while the sheet counts them, unless it was cancelled
    // (also during those steps: the text stays as it was), failed (the user is told "<commandName>
    // failed" and why), another command was running (nothing starts), or the editor's text changed
    // meanwhile. The command counts as running until its text is in.
    static RunResult runTextCommand(QPlainTextEdit* editor, QWidget* window, const QString& commandName,
                                    const QString& label, TextCommandRunner::Work work);

    // Threaded commands.
    static void doAddEndOfLine(QPlainTextEdit* editor, QWidget* window);
    static void doRemoveEndOfLine(QPlainTextEdit* editor, QWidget* window);
    static void doConcatenateStrings(QPlainTextEdit* editor, QWidget* window);
    static void doDeleteTags(QPlainTextEdit* editor, QWidget* window);
    static void doDeleteDuplicatedLines(QPlainTextEdit* editor, QWidget* window);
    static void doSortLines(QPlainTextEdit* editor, QWidget* window);
    static void DoStratightQuotes(QPlainTextEdit* editor, QWidget* window);
    static void doLineNumbers(QPlainTextEdit* editor, QWidget* window);
    static void settingsPrefixSuffix(QPlainTextEdit* editor, QWidget* window);

    // Commands done at once. A change that takes out or puts in this many lines or more goes into the editor as a
    // threaded command's result does, in steps behind the progress sheet: the document needs seconds for a million
    // lines, and the window must answer meanwhile.
    static constexpr qsizetype linesChangedAtOnce = 50'000;
    static void capitalizeWords(QPlainTextEdit* editor, QWidget* window);
    static void capitalizeSentences(QPlainTextEdit* editor, QWidget* window);
    static void lowercase(QPlainTextEdit* editor, QWidget* window);
    static void uppercase(QPlainTextEdit* editor, QWidget* window);
    static void trimLines(QPlainTextEdit* editor, QWidget* window);
    static void trimSelection(QPlainTextEdit* editor, QWidget* window);
    static void DoDetab(QPlainTextEdit* editor, QWidget* window);
    static void doEntab(QPlainTextEdit* editor, QWidget* window);
    static void DoExchangeCharacters(QPlainTextEdit* editor, QWidget* window);
    static void repeatLastLine(QPlainTextEdit* editor, QWidget* window);
    static void repeatLastLineWithSubstitution(QPlainTextEdit* editor, QWidget* window);
    static void pasteAsPlainText(QPlainTextEdit* editor, QWidget* window);
};
