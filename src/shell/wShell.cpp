/*
 * Runs a shell session in a window: typed and picked commands go to m_driver, its output signal
 * fills tResult, and the kept output leaves as a snippet or on the clipboard. Stored Shell Runs
 * fill the History menu, are edited in a modal editor and are played by m_player through the same
 * driver. Open windows reach each other through registry(), so a run changed in one is refreshed
 * in the others. Dialogs run their own event loop, in which the window can be destroyed, so
 * methods hold a QPointer to it and check that before touching members again.
 */
#include "shell/wShell.h"

#include "expansion/PlaceholderDialogPrompter.h"
#include "expansion/wExpandTextEditor.h"
#include "shell/ShellDriver.h"
#include "shell/ShellOutputView.h"
#include "shell/ShellRunManagement.h"
#include "shell/ShellRunPlayer.h"
#include "shell/ShellToolbar.h"
#include "shell/wShellRunEditor.h"
#include "store/SnippetsDatabase.h"
#include "texttools/TextCommands.h"
#include "ui/DockTile.h"
#include "ui/IdleLockTimer.h"
#include "ui/LanguageColorizer.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/MyBevelButton.h"
#include "ui/Pictures.h"
#include "ui/ProgramServices.h"
#include "ui/ResultInsertion.h"
#include "ui/UserMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

// The list owns no window. An entry turns null when its window is destroyed, so readers have to
// test each one.
QList<QPointer<wShell>>& registry() {
    static QList<QPointer<wShell>> windows;
    return windows;
}

int s_shellSession = 0;
// One walk position for the whole run, set at the first history step and never reset.
std::optional<int> s_historyPosition;

const QString clearHistoryCaption = QStringLiteral("Clear History");

// One point below the application font, but at least 7: 13 gives 12, and 7.5 gives 7. A font sized
// in pixels reports -1 as its point size and so gives 7 as well.
QFont smallSystemFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

QFont systemFont12() {
    QFont font = QApplication::font();
    font.setPointSize(12);
    return font;
}

// Braced words of a command ("{clear}", "{doCreate}") in the colour the word-colouring definition gives them.
class CommandHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        static const QRegularExpression word(QStringLiteral("\\{[a-z]*\\}"));
        ProgramServices* program = ProgramServices::instance();
        const LanguageColorizer* colorizer = program ? program->verbatixColorizer() : nullptr;
        for (auto it = word.globalMatch(text, 0, QRegularExpression::NormalMatch,
                                        QRegularExpression::DontCheckSubjectStringMatchOption);
             it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Stays black when there is no colorizer, so a matched word gets a format in either
            // case.
            quint32 rgb = 0x000000;
            if (colorizer)
                colorizer->parse(match.captured(), QString(), rgb);
            setFormat(match.capturedStart(), match.capturedLength(), QColor::fromRgb(rgb));
        }
    }
};

} // namespace

// Makes a multi-line editor act as a one-line field: no wrapping, no scroll bars, and Tab moves
// the focus instead of entering a character.
taCommandSource::taCommandSource(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
}

// The hook sees a key before the editor does, and true means it used the key up. After that only
// the event is touched, since the hook may have run something that destroyed this widget along
// with its window.
void taCommandSource::keyPressEvent(QKeyEvent* event) {
    if (keyDown && keyDown(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

wShell::wShell(QWidget* parent)
    : QMainWindow(parent), m_driver(new ShellDriver(this)),
      m_textexpander(std::make_shared<TextExpanderHelper>(store(), prompter())) {
    setObjectName(QStringLiteral("wShell"));
    // Closing destroys the window, so a pointer to it held across a dialog has to be a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The counter only grows, so a title is not used again in this run of the program: after Shell
    // 1 closes, the next window is Shell 2.
    ++s_shellSession;
    setWindowTitle(QStringLiteral("Shell %1").arg(s_shellSession));
    MainMenuBar::instance()->attachTo(this);

    MainShellToolbar = new ShellToolbar(this);
    MainShellToolbar->setObjectName(QStringLiteral("MainShellToolbar"));
    addToolBar(MainShellToolbar);

    auto* central = new QWidget(this);
    central->setMinimumSize(builtWidth, 335);
    setCentralWidget(central);
    buildControls(central);
    // Installed after buildControls because the filter lays out the controls, which have to exist
    // by then, and before the resize below so that the first layout is not missed.
    central->installEventFilter(this);
    setMaximumSize(32000, 32000);
    // The built content area under the menu bar and the toolbar.
    resize(builtWidth, builtHeight + menuBar()->sizeHint().height() + MainShellToolbar->sizeHint().height());

    m_player = new ShellRunPlayer(*m_driver, store(), prompter(), this);
    connect(m_player, &ShellRunPlayer::stepped, this, &wShell::resetIdleTimer);
    connect(m_driver, &ShellDriver::polled, this, &wShell::resetIdleTimer);
    connect(m_driver, &ShellDriver::output, this, &wShell::showOutput);
    connect(m_driver, &ShellDriver::clearRequested, tResult, &QPlainTextEdit::clear);
    connect(m_driver, &ShellDriver::createRequested, this, [this] { createSnippet(false); });

    bindMenuHandlers();
    registry().append(this);

    // Opening: the Shell Run pop-up first, then the toolbar with Add alone.
    updateShellRunsMenu();
    // Needed as a call of its own: filling a new pop-up sends no selection change, so nothing else
    // would have turned the Delete, Run and Edit buttons off.
    disableToolbarButtons();
}

// Both stops are repeated from closeEvent because a window can be destroyed without being closed
// first. The player goes first, as it sends its commands to the driver.
wShell::~wShell() {
    m_player->stop();
    m_driver->stop();
    registry().removeAll(this);
    registry().removeAll(nullptr);
    delete m_windowMenuEntry;
}

// Leaves out windows whose close is already queued, so they are not refreshed in their last
// moments. The order is that of opening, oldest first.
QList<wShell*> wShell::openWindows() {
    QList<wShell*> windows;
    for (const QPointer<wShell>& window : registry()) {
        if (window && !window->m_closing)
            windows.append(window);
    }
    return windows;
}

int wShell::shellSession() {
    return s_shellSession;
}

SnippetsDatabase* wShell::store() {
    return ProgramServices::library();
}

PlaceholderPrompter* wShell::prompter() {
    // Shared and stateless, so a dialog still open when a window goes does not outlive its prompter.
    static PlaceholderDialogPrompter dialogPrompter;
    return &dialogPrompter;
}

void wShell::resetIdleTimer() {
    ProgramServices::restartIdleTimer();
}

void wShell::buildControls(QWidget* central) {
    tShellCommand = new taCommandSource(central);
    tShellCommand->setObjectName(QStringLiteral("tShellCommand"));
    tShellCommand->setFont(systemFont12());
    tShellCommand->keyDown = [this](QKeyEvent* event) {
        return tShellCommand_KeyDown(event);
    };
    // The document owns the highlighter and deletes it, so no pointer is kept.
    new CommandHighlighter(tShellCommand->document());
    connect(tShellCommand, &QPlainTextEdit::textChanged, this, &wShell::resetIdleTimer);

    bExecute = new QPushButton(QStringLiteral("OK"), central);
    bExecute->setObjectName(QStringLiteral("bExecute"));
    bExecute->setAutoDefault(false);

    tResult = new ShellOutputView(central);
    tResult->setObjectName(QStringLiteral("tResult"));
    tResult->setReadOnly(true);
    tResult->setFont(systemFont12());
    tResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    PushButton1 = new QPushButton(QStringLiteral("Cancel"), central);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setAutoDefault(false);

    mHistory = new MyBevelButton(central);
    mHistory->setObjectName(QStringLiteral("mHistory"));
    mHistory->setFont(smallSystemFont());
    mHistory->setText(QStringLiteral("History"));
    mHistory->setToolButtonStyle(Qt::ToolButtonTextOnly);
    resetHistoryMenu();

    Label3 = new QLabel(QStringLiteral("Shell Run:"), central);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(smallSystemFont());

    pMenuShellRuns = new QComboBox(central);
    pMenuShellRuns->setObjectName(QStringLiteral("pMenuShellRuns"));
    pMenuShellRuns->setFont(smallSystemFont());

    mOutput = new QToolButton(central);
    mOutput->setObjectName(QStringLiteral("mOutput"));
    mOutput->setFont(smallSystemFont());
    mOutput->setText(QStringLiteral("Untitled"));
    mOutput->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mOutput->setPopupMode(QToolButton::InstantPopup);
    auto* outputMenu = new QMenu(mOutput);
    outputMenu->addAction(QStringLiteral("Clear"));
    mOutput->setMenu(outputMenu);

    btnCopyToClipboard = new QPushButton(QStringLiteral("Copy to Clipboard"), central);
    btnCopyToClipboard->setObjectName(QStringLiteral("btnCopyToClipboard"));
    btnCopyToClipboard->setAutoDefault(false);

    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(tShellCommand, bExecute);
    setTabOrder(bExecute, tResult);
    setTabOrder(tResult, PushButton1);
    setTabOrder(PushButton1, mHistory);
    setTabOrder(mHistory, pMenuShellRuns);
    setTabOrder(pMenuShellRuns, mOutput);
    setTabOrder(mOutput, btnCopyToClipboard);

    // Connected to the menu rather than to its rows, because the rows are deleted and rebuilt
    // whenever another Shell Run is chosen or the history is cleared.
    connect(mHistory->rowMenu(), &QMenu::triggered, this, &wShell::mHistory_Action);
    connect(outputMenu, &QMenu::triggered, this, &wShell::mOutput_Action);
    connect(bExecute, &QPushButton::clicked, this, [this] { createSnippet(false); });
    connect(btnCopyToClipboard, &QPushButton::clicked, this, [this] { createSnippet(true); });
    connect(PushButton1, &QPushButton::clicked, this, &wShell::closeLater);
    // Of the two cancel buttons, Escape presses the one that discards the output.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, PushButton1, &QPushButton::click);
    // This signal also follows changes made by code, so setCurrentIndex(-1) elsewhere in this
    // class is enough to turn the run buttons off.
    connect(pMenuShellRuns, &QComboBox::currentIndexChanged, this, &wShell::pMenuShellRuns_Change);
    connect(MainShellToolbar, &QToolBar::actionTriggered, this, &wShell::MainShellToolbar_Action);
    // Edit > Expand items are rebuilt now and then; the menu itself stays.
    if (QMenu* expand = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"))) {
        // Each shell window connects to this one shared menu, so the active window alone may
        // answer, or an expansion would be inserted in all of them. The item's data holds the
        // expansion's id.
        connect(expand, &QMenu::triggered, this, [this](QAction* item) {
            if (QApplication::activeWindow() == this)
                doExpandText(item->data().toString());
        });
    }
}

// Positions are those of the built size, shifted by how far the area differs from it: dw and dh
// are negative in a smaller window. What hangs on the right or bottom edge moves by them, and the
// fields and the output area stretch.
void wShell::placeControls(const QSize& area) {
    const int dw = area.width() - builtWidth;
    const int dh = area.height() - builtHeight;
    // The two menu buttons grow leftwards to show their captions; the fields beside them give way.
    const auto menuButtonWidth = [](const QToolButton* button) {
        // The style draws the menu's arrow in the corner, over the caption unless room is left for it.
        const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button) / 2;
        return std::max(22, button->sizeHint().width() + arrow);
    };
    // Width beyond the built 22 is taken from the field on the left, so the gap of 12 stays. With
    // dw 0 and a History button 60 wide, the button starts at 520 and the command field is 526 -
    // 38 = 488 wide, ending at 508.
    const int historyWidth = menuButtonWidth(mHistory);
    const int outputWidth = menuButtonWidth(mOutput);
    tShellCommand->setGeometry(20, 268 + dh, 526 + dw - (historyWidth - 22), 20);
    bExecute->setGeometry(500 + dw, 321 + dh, 80, 20);
    tResult->setGeometry(20, 52, 526 + dw - (outputWidth - 22), 204 + dh);
    PushButton1->setGeometry(408 + dw, 321 + dh, 80, 20);
    mHistory->setGeometry(580 + dw - historyWidth, 268 + dh, historyWidth, 22);
    Label3->setGeometry(20, 20, 54, 20);
    pMenuShellRuns->setGeometry(86, 20, 460 + dw, 20);
    mOutput->setGeometry(580 + dw - outputWidth, 52, outputWidth, 22);
    btnCopyToClipboard->setGeometry(20, 321 + dh, 144, 20);
}

// The central widget is watched instead of the window because its size already leaves out the menu
// bar and the toolbar. The event is passed on, so the widget still handles its own resize.
bool wShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeControls(static_cast<QResizeEvent*>(event)->size());
    return QMainWindow::eventFilter(watched, event);
}

void wShell::bindMenuHandlers() {
    MenuCommands* commands = MenuCommands::instance();
    commands->addMenuHandler(this, QStringLiteral("EditIncrementSize"), [this] {
        QFont font = tResult->font();
        font.setPointSize(font.pointSize() + 1);
        tResult->setFont(font);
        return true;
    });
    commands->addMenuHandler(this, QStringLiteral("EditReduceSize"), [this] {
        QFont font = tResult->font();
        // Qt ignores sizes below 1; the area then stays at the smallest size.
        font.setPointSize(std::max(1, font.pointSize() - 1));
        tResult->setFont(font);
        return true;
    });
    commands->addMenuHandler(this, QStringLiteral("FileCloseWindow"), [this] {
        closeLater();
        return true;
    });
    commands->addMenuHandler(this, QStringLiteral("FileNewSnippetfromFile…"), [this] {
        const QString file = QFileDialog::getOpenFileName(this);
        // The snippet goes to the main window, brought back when it was closed.
        ProgramServices* program = ProgramServices::instance();
        if (program && !file.isEmpty())
            program->newSnippetFromFile(file);
        return true;
    });
    commands->addMenuHandler(this, QStringLiteral("FileNewSnippetfromShell…"), [] {
        if (ProgramServices* program = ProgramServices::instance())
            program->newSnippetFromShell();
        return true;
    });
    commands->addMenuHandler(this, QStringLiteral("ViewTextExpansionEditor"), [] {
        wExpandTextEditor::instance()->exec();
        return true;
    });
    commands->addEnablingPass(this, [] {
        for (const char* name : {"FileCloseWindow", "FileNewSnippetfromShell…", "FileNewSnippetfromFile…",
                                 "EditIncrementSize", "EditReduceSize", "ViewTextExpansionEditor"}) {
            // The names are decoded as UTF-8 because some contain the character "…", which a
            // Latin-1 reading would garble, so that the item would not be found.
            if (QAction* item = MainMenuBar::instance()->item(QString::fromUtf8(name)))
                item->setEnabled(true);
        }
    });
}

// The entry is made on the first call and returned again by later ones, so a window is listed
// once.
QAction* wShell::addWindowMenuEntry() {
    if (!m_windowMenuEntry)
        m_windowMenuEntry = MainMenuBar::instance()->addWindowEntry(this);
    return m_windowMenuEntry;
}

void wShell::closeLater() {
    if (m_closing)
        return;
    // The window may be asked to close from inside its own key, timer or poll handler: it goes once they return.
    m_closing = true;
    // Stopped now and not at the queued close, so that no timer step sends another command in
    // between.
    m_player->stop();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The title bar's close button comes here without closeLater, so the flag and the stops are set
// here too. The flag comes first: whatever runs during the rest of the close then finds the window
// marked as going.
void wShell::closeEvent(QCloseEvent* event) {
    m_closing = true;
    m_player->stop();
    m_driver->stop();
    delete m_windowMenuEntry;
    DockTile::reset();
    QMainWindow::closeEvent(event);
}

void wShell::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A closing window is left out, because activation can still change after closeEvent has reset
    // the dock tile, and the picture would come back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing)
        DockTile::drawPicture(Pictures::VerbatixGeek());
}

void wShell::showOutput(const QString& text) {
    tResult->appendOutput(text);
}

// Typed and History commands pass through here, so a window about to close starts nothing new.
// Playback calls the driver directly and is stopped separately.
void wShell::doShellCommand(const QString& command) {
    if (m_closing)
        return;
    m_driver->doShellCommand(command);
}

// updateShellHistory ends its rows in the same way. The clearing row is recognised by its caption,
// so both have to use the shared constant.
void wShell::resetHistoryMenu() {
    mHistory->deleteAllRows();
    mHistory->addSeparator();
    mHistory->AddRow(clearHistoryCaption);
}

// A row outside the menu gives the empty text, so callers may pass a position that was valid for a
// longer menu.
QString wShell::historyRow(int row) const {
    const QList<QAction*> rows = mHistory->rowMenu()->actions();
    return row >= 0 && row < rows.size() ? rows.at(row)->text() : QString();
}

QStringList wShell::historyCommands() const {
    QStringList commands;
    for (int row = 0; row <= mHistory->listCount - 2; ++row)
        commands.append(historyRow(row));
    return commands;
}

// Returns true when the key is used up, and false to let the editor type it. Return runs the
// command, Alt with an arrow walks the history, and other typing is offered to the text expander.
bool wShell::tShellCommand_KeyDown(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString text = tShellCommand->toPlainText();
        // Only the bare word counts, in any letter case. It is handled here, so it is neither
        // added to the history nor sent to the shell.
        if (text.compare(QLatin1String("clear"), Qt::CaseInsensitive) == 0) {
            tResult->clear();
            tShellCommand->clear();
            return true;
        }
        // Recorded before the command runs, because the command may close or destroy the window.
        mHistory->insertRow(mHistory->listCount - 1, text);
        const QPointer<wShell> self(this);
        doShellCommand(text);
        if (self && !m_closing)
            tShellCommand->clear();
        return true;
    }
    if (event->modifiers() & Qt::AltModifier) {
        if (key == Qt::Key_Left || key == Qt::Key_Up) {
            historyEntry(-1);
            return true;
        }
        if (key == Qt::Key_Right || key == Qt::Key_Down) {
            historyEntry(+1);
            return true;
        }
    }
    // Return and Enter ran the command above, so what reaches here is typing.
    const QString typed = expanderKeyText(key, event->text());
    if (typed.isEmpty())
        return false;
    // The expander gets the text with the selection as start and length: "ls -l" with "-l"
    // selected gives start 3 and length 2, and a plain caret gives length 0.
    const QTextCursor cursor = tShellCommand->textCursor();
    const TextSnapshot area{tShellCommand->toPlainText(), cursor.selectionStart(),
                            cursor.selectionEnd() - cursor.selectionStart()};
    const QPointer<wShell> self(this);
    // The placeholder dialog may open; the lock can close this window meanwhile.
    const std::shared_ptr<TextExpanderHelper> expander = m_textexpander;
    // The local shared pointer keeps the expander alive until addText returns, even if the window
    // and its own pointer are gone by then.
    const std::optional<TextReplacement> replacement = expander->addText(typed, area);
    // True although nothing was inserted: false would pass the key on to an editor that no longer
    // exists.
    if (!self)
        return true;
    if (!replacement)
        return false;
    applyReplacement(*replacement);
    return true;
}

// Selects the replaced range and types over it inside one edit block, so a single undo takes the
// whole expansion back. With "ls xx", start 3, length 2, text "abc" and caret 6, the field becomes
// "ls abc" with the caret at its end.
void wShell::applyReplacement(const TextReplacement& replacement) {
    QTextCursor cursor = tShellCommand->textCursor();
    cursor.beginEditBlock();
    cursor.setPosition(int(replacement.start));
    cursor.setPosition(int(replacement.start + replacement.length), QTextCursor::KeepAnchor);
    cursor.insertText(replacement.text);
    cursor.endEditBlock();
    // Limited against the text as it is after the insertion, because Qt refuses a cursor position
    // outside the document and would leave the caret where it was.
    cursor.setPosition(int(std::clamp<qsizetype>(replacement.caret, 0, tShellCommand->toPlainText().size())));
    tShellCommand->setTextCursor(cursor);
}

// Steps through the menu rows and wraps at both ends. With 5 rows the first step back starts from
// 4 and shows row 3; from row 0 it goes to 4, and a step forward from 4 goes to 0. The position is
// shared by all shell windows, so one left at 9 by a longer menu also lands on row 0 here.
void wShell::historyEntry(int delta) {
    const int count = mHistory->listCount;
    if (count == 0)
        return;
    if (!s_historyPosition)
        s_historyPosition = count - 1;
    int position = *s_historyPosition + delta;
    if (position < 0)
        position = count - 1;
    if (position > count - 1)
        position = 0;
    s_historyPosition = position;
    tShellCommand->setPlainText(historyRow(position));
    // Setting the text puts the caret at the start, so it is moved to where typing goes on.
    tShellCommand->moveCursor(QTextCursor::End);
}

void wShell::mHistory_Action(QAction* item) {
    resetIdleTimer();
    // Copied before anything else, since clearing the history deletes the rows and the item may be
    // one of them.
    const QString text = item->text();
    if (text.compare(clearHistoryCaption, Qt::CaseInsensitive) == 0) {
        resetHistoryMenu();
        return;
    }
    const QPointer<wShell> self(this);
    // An expander on the stack outlives the window if that is destroyed during the prompt, and
    // leaves the one that follows the typing undisturbed.
    TextExpanderHelper expander(store(), prompter());
    const QString command = expander.expandWithString(text);
    // The placeholder dialog runs its own event loop, in which the window may have closed.
    if (self)
        doShellCommand(command);
}

void wShell::mOutput_Action(QAction* item) {
    resetIdleTimer();
    if (item->text().compare(QLatin1String("Clear"), Qt::CaseInsensitive) == 0)
        tResult->clear();
}

// Both ways of keeping the output end by closing the window. The clipboard does not depend on the
// main window's editor, so that way never waits.
void wShell::createSnippet(bool toClipboard) {
    if (m_closing)
        return;
    // The main window's editor may be taking a command's result: the new snippet waits until it is in.
    if (!toClipboard && ResultInsertion::inProgress()) {
        // The call is repeated from the top, so a window that began closing meanwhile does
        // nothing, and output that arrived during the wait is included.
        ResultInsertion::after(this, [this] { createSnippet(false); });
        return;
    }
    const QString text = tResult->keptOutput();
    if (toClipboard) {
        QGuiApplication::clipboard()->setText(text);
    } else {
        // No snippet (a failed save, already reported): the window and its output stay.
        ProgramServices* program = ProgramServices::instance();
        if (!program || !program->newChangedSnippet(text))
            return;
    }
    closeLater();
}

// The result goes to the clipboard in either mode, even when the window has gone during the
// prompt. Only inserting it into the command field needs the window, so only that step is tied to
// it.
void wShell::doExpandText(const QString& id) {
    const QPointer<wShell> self(this);
    TextExpanderHelper expander(store(), prompter());
    const QTextCursor cursor = tShellCommand->textCursor();
    const TextSnapshot area{tShellCommand->toPlainText(), cursor.selectionStart(),
                            cursor.selectionEnd() - cursor.selectionStart()};
    const std::optional<TextReplacement> replacement = expander.expandWithExpansionID(id, area);
    if (!replacement)
        return;
    QGuiApplication::clipboard()->setText(replacement->text);
    // If the window is gone the pointer is null here, and the message is shown without a parent.
    if (expander.clipboardmode())
        UserMessage::show(QStringLiteral("Expansion done\n\nThe resulting text is on the Clipboard."), self.data());
    else if (self)
        applyReplacement(*replacement);
}

void wShell::updateShellRunsMenu() {
    pMenuShellRuns->clear();
    if (SnippetsDatabase* database = store()) {
        // The first item added to an empty pop-up becomes the current one by itself. Without the
        // blocker that would count as the user choosing the first Shell Run, and its commands
        // would replace the History menu.
        const QSignalBlocker quiet(pMenuShellRuns);
        for (const auto& [title, id] : database->getAllShellRuns())
            pMenuShellRuns->addItem(title, id);
        pMenuShellRuns->setCurrentIndex(-1);
    }
}

void wShell::pMenuShellRuns_Change() {
    resetIdleTimer();
    const int row = pMenuShellRuns->currentIndex();
    // currentShellRunID and currentShellRunTitle keep their values when the selection is cleared.
    // editShellRun and deleteShellRun depend on this, as they use the id after clearing the
    // pop-up.
    if (row < 0) {
        disableToolbarButtons();
        return;
    }
    currentShellRunID = pMenuShellRuns->itemData(row).toString();
    currentShellRunTitle = pMenuShellRuns->itemText(row);
    updateShellHistory(currentShellRunID);
    for (int position : {1, 3, 5}) {
        if (QAction* item = MainShellToolbar->item(position))
            item->setEnabled(true);
    }
}

void wShell::disableToolbarButtons() {
    if (QAction* add = MainShellToolbar->item(0))
        add->setEnabled(true);
    for (int position : {1, 3, 5}) {
        if (QAction* item = MainShellToolbar->item(position))
            item->setEnabled(false);
    }
}

void wShell::MainShellToolbar_Action(QAction* item) {
    resetIdleTimer();
    switch (ShellRunManagement::actionForCaption(item->text())) {
    case ShellRunManagement::ToolbarAction::Add:
        addShellRun();
        break;
    case ShellRunManagement::ToolbarAction::Delete:
        deleteShellRun();
        break;
    case ShellRunManagement::ToolbarAction::Run:
        runShell();
        break;
    case ShellRunManagement::ToolbarAction::Edit:
        editShellRun();
        break;
    case ShellRunManagement::ToolbarAction::None:
        break;
    }
}

// Gives the title and the encoded commands, or nothing when the editor was canceled or the window
// was destroyed meanwhile. Storing them is left to the caller.
std::optional<std::pair<QString, QString>> wShell::showShellRunEditor(const QString& run) {
    // No parent: the idle lock may close this window while the editor waits, and must not take the editor along.
    wShellRunEditor editor;
    editor.setWindowModality(Qt::ApplicationModal);
    for (const ShellRunEntry& entry : ShellRunManagement::editorEntries(run, historyCommands()))
        editor.addEntry(entry.command, entry.enabled);
    if (!currentShellRunTitle.isEmpty())
        editor.tTitle->setText(currentShellRunTitle);
    // Runs only once exec() below has started its event loop, so the driver meets an editor that
    // is already open. The timer is tied to the editor and cannot fire after it is gone.
    if (editorDriver)
        QTimer::singleShot(0, &editor, [&editor] { editorDriver(editor); });
    const QPointer<wShell> self(this);
    editor.exec();
    if (!self || editor.canceled)
        return std::nullopt;
    return std::make_pair(editor.tTitle->text(), ShellRunFormat::encode(editor.entries()));
}

// The title is cleared first so that the editor does not open with that of the run chosen before.
// The empty run makes it start from the commands in the History menu.
void wShell::addShellRun() {
    currentShellRunTitle.clear();
    pMenuShellRuns->setCurrentIndex(-1);
    const QPointer<wShell> self(this);
    const auto edited = showShellRunEditor(QString());
    if (!self || !edited)
        return;
    if (SnippetsDatabase* database = store())
        database->newShellRun(edited->first, edited->second);
    updateShellRunsMenu();
    showRunAdded(this);
}

// Works on the run chosen last and asks the store for its current text, so a change saved from
// another window is what gets edited. A run that has been deleted opens no editor.
void wShell::editShellRun() {
    pMenuShellRuns->setCurrentIndex(-1);
    SnippetsDatabase* database = store();
    if (!database)
        return;
    const std::optional<QString> run = ShellRunManagement::storedRun(*database, currentShellRunID);
    if (!run)
        return;
    const QPointer<wShell> self(this);
    const auto edited = showShellRunEditor(*run);
    if (!self || !edited)
        return;
    // The library may have been closed by the idle lock while the editor was open.
    if (SnippetsDatabase* current = store())
        ShellRunManagement::storeEditedShellRun(*current, currentShellRunID, edited->first, edited->second);
    updateShellRunsMenu();
    // Rebuilding the other pop-ups leaves those windows' current ids alone, so the call after it
    // can still find the ones showing this run and renew their history.
    showRunAdded(this);
    showRunUpdated(currentShellRunID, this);
}

void wShell::deleteShellRun() {
    if (!currentShellRunID.isEmpty()) {
        if (SnippetsDatabase* database = store())
            database->deleteShellRunWithID(currentShellRunID);
    }
    pMenuShellRuns->setCurrentIndex(-1);
    updateShellRunsMenu();
    showRunDeleted(this);
}

// The text is read at the moment of starting, so editing or deleting the run later does not change
// a playback under way.
void wShell::runShell() {
    SnippetsDatabase* database = store();
    m_player->runShell(database ? ShellRunManagement::storedRun(*database, currentShellRunID) : std::nullopt);
}

// Empties the command field in any case, but looks the run up before touching the menu, so a run
// that is no longer stored leaves the old history in place.
void wShell::updateShellHistory(const QString& id) {
    tShellCommand->clear();
    SnippetsDatabase* database = store();
    const std::optional<QString> run = database ? ShellRunManagement::storedRun(*database, id) : std::nullopt;
    if (!run)
        return;
    mHistory->deleteAllRows();
    for (const QString& command : ShellRunManagement::historyCommands(*run))
        mHistory->AddRow(command);
    mHistory->addSeparator();
    mHistory->AddRow(clearHistoryCaption);
}

// Refreshes the newest window first and skips the one that made the change, which has already
// rebuilt its own pop-up. The others lose their selection, which turns their Delete, Run and Edit
// buttons off.
void wShell::showRunAdded(wShell* origin) {
    const QList<wShell*> windows = openWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (*it != origin)
            (*it)->updateShellRunsMenu();
    }
}

void wShell::showRunDeleted(wShell* origin) {
    showRunAdded(origin);
}

// Only windows whose last chosen run is this one are renewed, so the history in the others stays
// as it is.
void wShell::showRunUpdated(const QString& id, wShell* origin) {
    const QList<wShell*> windows = openWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (*it != origin && (*it)->currentShellRunID == id)
            (*it)->updateShellHistory(id);
    }
}
