#include "shell/ShellOutputView.h"

#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace {

// Block state of a piece that continues the line of the block before it.
constexpr int continuation = 1;
// One slice is shown per turn of the event loop; a slice of many short lines costs the most.
constexpr qsizetype sliceCharacters = 256 * 1024;
constexpr qsizetype sliceLines = 4096;

// The characters that end a block when inserted into a document.
bool endsBlock(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// The end of the slice that starts text: whole lines up to the limits, never between "\r" and "\n" or
// between the halves of a character.
qsizetype sliceEnd(QStringView text) {
    qsizetype end = std::min(text.size(), sliceCharacters);
    qsizetype lines = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) == u'\n' && ++lines == sliceLines) {
            end = i + 1;
            break;
        }
    }
    if (end < text.size() && end > 0 &&
        ((text.at(end - 1) == u'\r' && text.at(end) == u'\n') || text.at(end - 1).isHighSurrogate()))
        ++end;
    return end;
}

} // namespace

ShellOutputView::ShellOutputView(QWidget* parent) : QPlainTextEdit(parent), m_notice(new QLabel(this)) {
    // An undo history would keep every character ever shown; without one the document also frees
    // the space of what is dropped.
    setUndoRedoEnabled(false);
    m_notice->setObjectName(QStringLiteral("droppedNotice"));
    m_notice->setText(tr("Earlier output was dropped; the most recent output is kept."));
    m_notice->setContentsMargins(4, 1, 4, 1);
    m_notice->setAutoFillBackground(true);
    m_notice->setBackgroundRole(QPalette::AlternateBase);
    QFont italic = m_notice->font();
    italic.setItalic(true);
    m_notice->setFont(italic);
    m_notice->hide();

    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(0);
    connect(&m_showTimer, &QTimer::timeout, this, &ShellOutputView::showPendingSlice);
    // Emptied by the window ("clear", the Clear item): nothing earlier is to follow or be reported.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_changing && document()->isEmpty()) {
            m_pending.clear();
            setDropped(false);
        }
    });
}

qsizetype ShellOutputView::keptStart(QStringView text, qsizetype characters, qsizetype lines) {
    qsizetype start = std::max<qsizetype>(0, text.size() - characters);
    // Rather the start of a line than the tail of one, unless the line is long.
    if (start > 0 && text.at(start - 1) != u'\n') {
        const qsizetype lineEnd = text.indexOf(u'\n', start);
        if (lineEnd >= 0 && lineEnd < start + pieceLength && lineEnd + 1 < text.size())
            start = lineEnd + 1;
    }
    // The line ends of the kept text, counted from its end; a final line end closes the last line.
    qsizetype seen = 0;
    for (qsizetype i = text.size() - 1; i >= start; --i) {
        if (text.at(i) == u'\n' && i != text.size() - 1 && ++seen >= lines) {
            start = i + 1;
            break;
        }
    }
    if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
        ++start;
    return start;
}

void ShellOutputView::appendOutput(const QString& text) {
    if (text.isEmpty())
        return;
    m_pending += text;
    const qsizetype start = keptStart(m_pending);
    if (start > 0) {
        // What waits fills the limits alone: everything shown goes too.
        m_pending.remove(0, start);
        m_changing = true;
        clear();
        setUndoRedoEnabled(false);
        m_changing = false;
        setDropped(true);
    } else if (!m_dropped && leavesOutEarlierOutput()) {
        // The shown part goes only when the rest is shown, but keptOutput() already leaves it out.
        setDropped(true);
    }
    if (!m_showTimer.isActive())
        m_showTimer.start();
}

void ShellOutputView::showPendingSlice() {
    const qsizetype end = sliceEnd(m_pending);
    const QStringView slice = QStringView(m_pending).first(end);
    QTextDocument* doc = document();
    const int lastBlock = doc->blockCount() - 1;
    qsizetype column = doc->lastBlock().length() - 1;

    // Pieces of long lines become blocks of their own, noted as continuations.
    QString shown;
    shown.reserve(slice.size() + slice.size() / pieceLength + 1);
    std::vector<int> continued;
    int newBlocks = 0;
    for (qsizetype i = 0; i < slice.size(); ++i) {
        const QChar c = slice.at(i);
        if (endsBlock(c)) {
            shown += c;
            if (c == u'\r' && i + 1 < slice.size() && slice.at(i + 1) == u'\n')
                shown += slice.at(++i);
            ++newBlocks;
            column = 0;
            continue;
        }
        if (column >= pieceLength && !c.isLowSurrogate()) {
            shown += QLatin1Char('\n');
            continued.push_back(++newBlocks);
            column = 0;
        }
        shown += c;
        ++column;
    }
    m_pending.remove(0, end);

    m_changing = true;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    for (const int k : continued)
        doc->findBlockByNumber(lastBlock + k).setUserState(continuation);
    trimToLimits();
    m_changing = false;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());

    if (!m_pending.isEmpty())
        m_showTimer.start();
}

void ShellOutputView::trimToLimits() {
    const QTextDocument* doc = document();
    const qsizetype excessCharacters = doc->characterCount() - 1 - characterLimit;
    const qsizetype excessBlocks = doc->blockCount() - lineLimit;
    if (excessCharacters <= 0 && excessBlocks <= 0)
        return;
    qsizetype characters = 0;
    qsizetype blocks = 0;
    QTextBlock first = doc->begin();
    while ((characters < excessCharacters || blocks < excessBlocks) && first.next().isValid()) {
        characters += first.length();
        ++blocks;
        first = first.next();
    }
    QTextCursor cursor(document());
    cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setDropped(true);
}

QString ShellOutputView::joinedText(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && block.userState() != continuation)
            text += QLatin1Char('\n');
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        text += QStringView(block.text()).mid(start, end - start);
    }
    return text;
}

bool ShellOutputView::leavesOutEarlierOutput() const {
    const QTextDocument* doc = document();
    // The shown text has at most as many characters and line ends as the document has, so most calls
    // need not join it.
    if (doc->characterCount() - 1 + m_pending.size() <= characterLimit &&
        doc->blockCount() - 1 + m_pending.count(u'\n') < lineLimit)
        return false;
    return keptStart(joinedText(0, doc->characterCount() - 1) + m_pending) > 0;
}

QString ShellOutputView::keptOutput() const {
    QString text = joinedText(0, document()->characterCount() - 1) + m_pending;
    text.remove(0, keptStart(text));
    return text;
}

QMimeData* ShellOutputView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(joinedText(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void ShellOutputView::setDropped(bool dropped) {
    if (m_dropped == dropped)
        return;
    m_dropped = dropped;
    m_notice->setVisible(dropped);
    setViewportMargins(0, dropped ? m_notice->sizeHint().height() : 0, 0, 0);
    placeNotice();
}

void ShellOutputView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    placeNotice();
}

void ShellOutputView::placeNotice() {
    const QRect area = contentsRect();
    m_notice->setGeometry(area.left(), area.top(), area.width(), m_notice->sizeHint().height());
}
