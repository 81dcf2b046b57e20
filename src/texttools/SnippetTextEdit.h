#pragma once

#include <QPlainTextEdit>

// The snippet editor. The document turns every line end into a block break, so whoever needs to know how the
// line ends of incoming text were written hears of the text before it goes in: a paste, a drop, or a command.
// A line with a long stretch the layout cannot break at a word (a base64 blob, a minified file) is shown broken
// anywhere, since looking for word breaks in it costs time that grows with the square of its length; only the
// display changes, never the text.
class SnippetTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Characters without a blank from which a stretch counts as unbreakable.
    static constexpr qsizetype longestWrappedWord = 2000;

    explicit SnippetTextEdit(QWidget* parent = nullptr);

    // Replaces the whole text, wrapping as the new text needs.
    void loadText(const QString& text);
    // Tells the editor (when it is one of these) of text about to be put into it by a command.
    static void announceArrival(QPlainTextEdit* editor, const QString& text);
    // Whether the text holds a stretch of longestWrappedWord characters or more without a blank a line can break at.
    static bool hasUnbreakableStretch(const QString& text);

signals:
    void textArriving(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Breaks lines anywhere once text that needs it arrives; a load decides afresh.
    void wrapFor(const QString& incoming, bool whole);
};
