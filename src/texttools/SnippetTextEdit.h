#pragma once

#include <QPlainTextEdit>
#include <optional>

// The snippet editor. The document turns every line end into a block break, so whoever needs to know how the
// line ends of incoming text were written hears of the text before it goes in: a paste, a drop, or a command.
// A line with a long stretch the layout cannot break at a word (a base64 blob, a minified file) is shown broken
// anywhere, since looking for word breaks in it costs time that grows with the square of its length; only the
// display changes, never the text. A line longer than longestShownLine is not put in at all: the layout shapes a
// line as a whole on every key, so its time and memory grow with the line past what a window can bear.
class SnippetTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Characters without a blank from which a stretch counts as unbreakable.
    static constexpr qsizetype longestWrappedWord = 2000;
    // Characters of the longest line the editor takes.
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
    static qsizetype longestLine(const QString& text);
    // What the user is told of a text whose longest line, with the joined characters of the line it goes into, is
    // longer than longestShownLine; nothing when it fits.
    static std::optional<QString> lineTooLong(const QString& text, qsizetype joined = 0);

signals:
    void textArriving(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Breaks lines anywhere once text that needs it arrives; a load decides afresh.
    void wrapFor(const QString& incoming, bool whole);
};
