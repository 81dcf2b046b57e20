#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

class QLabel;

// A shell window's output area. It keeps the most recent output up to a limit and says at its top when
// earlier output was dropped. Output is shown a slice at a time, and a long line is shown as pieces of
// their own, so neither a flood of output nor one very long line holds up the window, and appending
// never lays out again what is already shown.
class ShellOutputView : public QPlainTextEdit {
    Q_OBJECT
public:
    // Characters of output kept.
    static constexpr qsizetype characterLimit = 4 * 1024 * 1024;
    // Lines kept: each costs the view a few hundred bytes, so many short lines fill memory sooner than
    // the characters do.
    static constexpr qsizetype lineLimit = 100'000;
    // The longest piece of a line the view lays out as one.
    static constexpr qsizetype pieceLength = 1024;

    explicit ShellOutputView(QWidget* parent = nullptr);

    void appendOutput(const QString& text);
    // The output kept, long lines whole; what a snippet or the clipboard receives.
    QString keptOutput() const;
    bool droppedEarlierOutput() const { return m_dropped; }
    QLabel* droppedNotice() const { return m_notice; }

    // Where text starts so that what follows keeps within both limits.
    static qsizetype keptStart(QStringView text, qsizetype characters = characterLimit, qsizetype lines = lineLimit);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPendingSlice();
    void trimToLimits();
    void setDropped(bool dropped);
    // Whether keptOutput() would leave out some of what is shown and waiting.
    bool leavesOutEarlierOutput() const;
    void placeNotice();
    QString joinedText(int from, int to) const;

    // Output not shown yet, oldest first.
    QString m_pending;
    QTimer m_showTimer;
    QLabel* m_notice;
    bool m_dropped = false;
    bool m_changing = false;
};
