#pragma once

#include <QPlainTextEdit>
#include <QTimer>
#include <optional>

class QLabel;

// The snippet editor. The document turns every line end into a block break, so whoever needs to know how the
// line ends of incoming text were written hears of the text before it goes in: a paste, a drop, or a command.
// A line with a long stretch the layout cannot break at a word (a base64 blob, a minified file) is shown broken
// anywhere, since looking for word breaks in it costs time that grows with the square of its length; only the
// display changes, never the text. A line longer than longestShownLine is not put in at all: the layout shapes a
// line as a whole on every key, so its time and memory grow with the line past what a window can bear. Every way
// text enters (a key, a paste, a drop, a command) asks refusal() first and is refused whole when it would cross.
class SnippetTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Characters without a blank from which a stretch counts as unbreakable.
    static constexpr qsizetype longestWrappedWord = 2000;
    // Characters of the longest line the editor takes. Characters are counted as the user counts them: one for each
    // code point, also for one held in two UTF-16 units.
    static constexpr qsizetype longestShownLine = 3'000'000;

    explicit SnippetTextEdit(QWidget* parent = nullptr);

    // Replaces the whole text, wrapping as the new text needs. A text with a line too long to show leaves the
    // editor empty with a notice that says why: false.
    bool loadText(const QString& text);
    // Tells the editor (when it is one of these) of text about to be put into it by a command.
    static void announceArrival(QPlainTextEdit* editor, const QString& text);
    // Whether the text holds a stretch of longestWrappedWord characters or more without a blank a line can break at.
    static bool hasUnbreakableStretch(const QString& text);
    // Characters of the text's longest line.
    static qsizetype longestLine(QStringView text);
    // What the user is told of a text whose longest line is longer than longestShownLine; nothing when it fits.
    static std::optional<QString> lineTooLong(const QString& text);
    // What the user is told when putting text in place of the characters from start to end of the editor (when it
    // is one of these) would make a line longer than longestShownLine; nothing when every line fits. Only the lines
    // the change touches are read.
    static std::optional<QString> refusal(const QPlainTextEdit* editor, qsizetype start, qsizetype end,
                                          const QString& text);
    // The same; a refusal is told in a "Text too Long" message box, the outcome after why: false.
    static bool admits(QPlainTextEdit* editor, qsizetype start, qsizetype end, const QString& text,
                       const QString& outcome, QWidget* parent);
    // Whether the selection may be cut or deleted: it can join the lines it starts and ends in.
    bool selectionMayGo(const QString& outcome);
    // Tells a refusal without stopping the typing: a beep, and a notice over the text that goes by itself.
    void tellInPassing(const QString& why);

signals:
    void textArriving(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Breaks lines anywhere once text that needs it arrives; a load decides afresh.
    void wrapFor(const QString& incoming, bool whole);
    // Why the edit the key would make is refused; nothing when it is taken or the key edits nothing.
    std::optional<QString> keyRefusal(const QKeyEvent* event) const;

    QLabel* m_notice = nullptr;
    QTimer m_noticeTimer;
};
