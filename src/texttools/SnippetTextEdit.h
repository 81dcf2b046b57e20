#pragma once

#include <QPlainTextEdit>

// The snippet editor. The document turns every line end into a block break, so whoever needs to know how the
// line ends of incoming text were written hears of the text before it goes in: a paste, a drop, or a command.
class SnippetTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SnippetTextEdit(QWidget* parent = nullptr);

    // Tells the editor (when it is one of these) of text about to be put into it by a command.
    static void announceArrival(QPlainTextEdit* editor, const QString& text);

signals:
    void textArriving(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
