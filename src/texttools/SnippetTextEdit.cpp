#include "texttools/SnippetTextEdit.h"

#include "ui/UserMessage.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextOption>
#include <algorithm>

SnippetTextEdit::SnippetTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        if (m_notice)
            m_notice->hide();
    });
    // A change that was taken means the user has moved on from the refused one.
    connect(this, &QPlainTextEdit::textChanged, &m_noticeTimer, [this] {
        if (m_notice && m_notice->isVisible()) {
            m_noticeTimer.stop();
            m_notice->hide();
        }
    });
}

namespace {

// A blank where a line may break: no-break spaces glue the words on either side into one for the layout.
bool breaksLine(QChar c) {
    switch (c.unicode()) {
    case 0x00A0: // no-break space
    case 0x2007: // figure space
    case 0x202F: // narrow no-break space
        return false;
    default:
        return c.isSpace();
    }
}

} // namespace

bool SnippetTextEdit::hasUnbreakableStretch(const QString& text) {
    qsizetype stretch = 0;
    for (const QChar c : text) {
        if (breaksLine(c)) {
            stretch = 0;
        } else if (++stretch >= longestWrappedWord) {
            return true;
        }
    }
    return false;
}

namespace {

// The ends the document makes a new block at; a line separator stays inside its block.
bool endsLine(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

qsizetype characters(QStringView text) {
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --count;
    }
    return count;
}

QString tooLong(const char* what, qsizetype characters) {
    const QLocale locale;
    return QString::fromLatin1(what).arg(locale.toString(characters),
                                         locale.toString(SnippetTextEdit::longestShownLine));
}

} // namespace

qsizetype SnippetTextEdit::longestLine(QStringView text) {
    qsizetype longest = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || endsLine(text[i])) {
            // A line of no more units than the longest has no more characters either.
            if (i - start > longest)
                longest = std::max(longest, characters(text.sliced(start, i - start)));
            start = i + 1;
        }
    }
    return longest;
}

std::optional<QString> SnippetTextEdit::lineTooLong(const QString& text) {
    if (text.size() <= longestShownLine)
        return std::nullopt;
    const qsizetype longest = longestLine(text);
    if (longest <= longestShownLine)
        return std::nullopt;
    return tooLong("This text has a line of %1 characters; the editor shows lines of up to %2 characters.", longest);
}

std::optional<QString> SnippetTextEdit::refusal(const QPlainTextEdit* editor, qsizetype start, qsizetype end,
                                                const QString& text) {
    if (!qobject_cast<const SnippetTextEdit*>(editor))
        return std::nullopt;
    const QTextDocument* document = editor->document();
    const qsizetype last = document->characterCount() - 1;
    start = std::clamp<qsizetype>(start, 0, last);
    end = std::clamp<qsizetype>(end, 0, last);
    if (start > end)
        std::swap(start, end);
    const QTextBlock first = document->findBlock(int(start));
    const QTextBlock final = document->findBlock(int(end));
    // What stays of the first line before the change and of the last one after it.
    const qsizetype before = start - first.position();
    const qsizetype after = final.position() + final.length() - 1 - end;
    // Characters are never more than UTF-16 units: what fits in units fits.
    if (before + text.size() + after <= longestShownLine)
        return std::nullopt;
    const qsizetype kept = characters(QStringView(first.text()).first(before));
    const qsizetype following = characters(QStringView(final.text()).sliced(end - final.position()));
    const auto firstEnd = std::find_if(text.cbegin(), text.cend(), endsLine);
    qsizetype longest = 0;
    if (firstEnd == text.cend()) {
        longest = kept + characters(text) + following;
    } else {
        const auto lastEnd = std::find_if(text.crbegin(), text.crend(), endsLine).base();
        longest = std::max({longestLine(text), kept + characters(QStringView(text.cbegin(), firstEnd)),
                            characters(QStringView(lastEnd, text.cend())) + following});
    }
    if (longest <= longestShownLine)
        return std::nullopt;
    return tooLong("This would make a line of %1 characters; the editor shows lines of up to %2 characters.", longest);
}

bool SnippetTextEdit::admits(QPlainTextEdit* editor, qsizetype start, qsizetype end, const QString& text,
                             const QString& outcome, QWidget* parent) {
    const std::optional<QString> why = refusal(editor, start, end, text);
    if (!why)
        return true;
    UserMessage::show(QStringLiteral("Text too Long\n\n") + *why + QLatin1Char(' ') + outcome, parent);
    return false;
}

bool SnippetTextEdit::selectionMayGo(const QString& outcome) {
    const QTextCursor cursor = textCursor();
    return admits(this, cursor.selectionStart(), cursor.selectionEnd(), QString(), outcome, window());
}

void SnippetTextEdit::tellInPassing(const QString& why) {
    QApplication::beep();
    if (!m_notice) {
        m_notice = new QLabel(this);
        m_notice->setObjectName(QStringLiteral("lineLimitNotice"));
        m_notice->setWordWrap(true);
        m_notice->setMargin(6);
        m_notice->setFrameShape(QFrame::Box);
        m_notice->setAutoFillBackground(true);
        m_notice->setForegroundRole(QPalette::ToolTipText);
        m_notice->setBackgroundRole(QPalette::ToolTipBase);
        m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_notice->setText(why);
    // Along the bottom of the text, where it hides no more than a line or two of it.
    const QRect area = viewport()->geometry();
    const int width = std::max(area.width() - 8, 40);
    const int height = m_notice->heightForWidth(width);
    m_notice->setGeometry(area.left() + 4, std::max(area.top(), area.bottom() - height - 4), width, height);
    m_notice->show();
    m_notice->raise();
    m_noticeTimer.start(6000);
}

void SnippetTextEdit::wrapFor(const QString& incoming, bool whole) {
    const bool anywhere = hasUnbreakableStretch(incoming);
    if (!anywhere && !whole)
        return;
    const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() == mode)
        return;
    // A new wrap mode lays out the text already there again: the text a load replaces goes first, as a long line
    // without blanks laid out at word breaks would hold the window for as long as the square of its length.
    if (whole && !document()->isEmpty())
        setPlainText(QString());
    setWordWrapMode(mode);
}

bool SnippetTextEdit::loadText(const QString& text) {
    if (const std::optional<QString> tooLong = lineTooLong(text)) {
        setPlainText(QString());
        setPlaceholderText(*tooLong +
                           QStringLiteral(" The snippet is kept whole and unchanged: export it to work on it "
                                          "elsewhere."));
        return false;
    }
    setPlaceholderText(QString());
    // Before the text goes in: the document lays its lines out as it takes them.
    wrapFor(text, true);
    setPlainText(text);
    return true;
}

void SnippetTextEdit::announceArrival(QPlainTextEdit* editor, const QString& text) {
    if (auto* snippetEditor = qobject_cast<SnippetTextEdit*>(editor)) {
        snippetEditor->wrapFor(text, false);
        emit snippetEditor->textArriving(text);
    }
}

void SnippetTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        const QString text = source->text();
        const QTextCursor cursor = textCursor();
        if (!admits(this, cursor.selectionStart(), cursor.selectionEnd(), text, QStringLiteral("Nothing was put in."),
                    this))
            return;
        wrapFor(text, false);
        emit textArriving(text);
    }
    QPlainTextEdit::insertFromMimeData(source);
}

namespace {

// What a key puts in place of the selection when it types, as the text control takes it.
bool typesText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse || c == QLatin1Char('\t') ||
           (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

} // namespace

std::optional<QString> SnippetTextEdit::keyRefusal(const QKeyEvent* event) const {
    QTextCursor cursor = textCursor();
    const auto replacing = [this, &cursor](const QString& text) {
        return refusal(this, cursor.selectionStart(), cursor.selectionEnd(), text);
    };
    // A removal joins the lines the removed text starts and ends in: of one character, only a line end does.
    const auto removing = [&cursor, &replacing](bool forward, bool word) -> std::optional<QString> {
        if (!cursor.hasSelection()) {
            if (word)
                cursor.movePosition(forward ? QTextCursor::NextWord : QTextCursor::PreviousWord,
                                    QTextCursor::KeepAnchor);
            else if (forward ? cursor.atBlockEnd() && !cursor.atEnd() : cursor.atBlockStart() && !cursor.atStart())
                cursor.setPosition(cursor.position() + (forward ? 1 : -1), QTextCursor::KeepAnchor);
            else
                return std::nullopt;
        }
        return replacing(QString());
    };
    const bool plainBackspace =
        event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier));
    if (plainBackspace || event->matches(QKeySequence::Backspace))
        return removing(false, false);
    if (event->matches(QKeySequence::InsertParagraphSeparator))
        return std::nullopt; // never makes a line longer
    if (event->matches(QKeySequence::InsertLineSeparator))
        return replacing(QString(QChar::LineSeparator));
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->matches(QKeySequence::Paste) || event->matches(QKeySequence::DeleteEndOfLine) ||
        event->matches(QKeySequence::DeleteCompleteLine))
        return std::nullopt; // what undo brings back was shown once; a paste asks on its own; a line end stays
    if (event->matches(QKeySequence::Cut))
        return replacing(QString());
    if (event->matches(QKeySequence::Delete))
        return removing(true, false);
    if (event->matches(QKeySequence::DeleteEndOfWord))
        return removing(true, true);
    if (event->matches(QKeySequence::DeleteStartOfWord))
        return removing(false, true);
    if (typesText(event))
        return replacing(event->text());
    return std::nullopt;
}

void SnippetTextEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly()) {
        if (const std::optional<QString> why = keyRefusal(event)) {
            tellInPassing(*why);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SnippetTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!isReadOnly() && !event->commitString().isEmpty()) {
        const QTextCursor cursor = textCursor();
        qsizetype start = cursor.selectionStart();
        qsizetype end = cursor.selectionEnd();
        if (event->replacementLength() > 0) {
            start = std::min<qsizetype>(start, cursor.position() + event->replacementStart());
            end = std::max<qsizetype>(end, cursor.position() + event->replacementStart() + event->replacementLength());
        }
        if (const std::optional<QString> why = refusal(this, start, end, event->commitString())) {
            tellInPassing(*why);
            // What is being composed still shows; only the committed text stays out.
            QInputMethodEvent composing(event->preeditString(), event->attributes());
            QPlainTextEdit::inputMethodEvent(&composing);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void SnippetTextEdit::dropEvent(QDropEvent* event) {
    // Asked before the drop starts its edit, since even an edit that puts nothing in counts as a change. Text moved
    // within the editor also leaves its place first, which may join lines; the drop point is measured in the text
    // as it is before the move.
    const QMimeData* data = event->mimeData();
    if (!isReadOnly() && data && data->hasText()) {
        const int at = cursorForPosition(event->position().toPoint()).position();
        const QTextCursor selection = textCursor();
        const bool move =
            event->source() == viewport() && event->dropAction() == Qt::MoveAction && selection.hasSelection();
        const QString outcome = move ? QStringLiteral("Nothing was moved.") : QStringLiteral("Nothing was put in.");
        if ((move && !admits(this, selection.selectionStart(), selection.selectionEnd(), QString(), outcome, this)) ||
            !admits(this, at, at, data->text(), outcome, this)) {
            event->ignore();
            return;
        }
    }
    QPlainTextEdit::dropEvent(event);
}

void SnippetTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Cut and Delete take the selection as the Edit menu's do, asking first.
    for (QAction* action : menu->actions()) {
        const bool cut = action->objectName() == QLatin1String("edit-cut");
        if (!cut && action->objectName() != QLatin1String("edit-delete"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, cut] {
            if (!selectionMayGo(cut ? QStringLiteral("Nothing was cut.") : QStringLiteral("Nothing was deleted.")))
                return;
            if (cut)
                this->cut();
            else
                textCursor().removeSelectedText();
        });
    }
    menu->popup(event->globalPos());
}
