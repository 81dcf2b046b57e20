/*
 * Builds the main window and steers its life from opening to closing. instance() constructs it,
 * lets Event_Open restore the stored state, and shows it last. Menu commands come in through the
 * handlers that AddMenuHandlers registers, and the captions of the filter, tag and toolbar items
 * double as the state their commands toggle. Moves and resizes restart one timer that ends in a
 * single write of the frame. A close passes through Event_Close, which can refuse it while a
 * result is being inserted or an edit cannot be saved.
 */
#include "mainwindow/mainWindow.h"

#include "expansion/PlaceholderDialogPrompter.h"
#include "expansion/TextExpanderHelper.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/wHelper.h"
#include "prefs/LibraryRewriteProgress.h"
#include "prefs/wPreferences.h"
#include "store/SnippetsDatabase.h"
#include "tags/SearchFilterBar.h"
#include "tags/TagColumn.h"
#include "tags/TagsEntriesListBox.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"
#include "ui/DockTile.h"
#include "ui/IdleLockTimer.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/Pictures.h"
#include "ui/ProgramServices.h"
#include "ui/QuitEnding.h"
#include "ui/ResultInsertion.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the window is deleted, so the next call of instance()
// builds a new window and cannot hand out a dead one.
QPointer<mainWindow>& openWindow() {
    static QPointer<mainWindow> window;
    return window;
}

// Every move and resize is remembered, but a live drag would otherwise write many times a second.
constexpr int frameWriteDelay = 300;

// An item the menu bar does not have is skipped without an error.
void setItemCaption(const char* itemName, const char* caption) {
    if (QAction* item = MainMenuBar::instance()->item(QString::fromUtf8(itemName)))
        item->setText(QString::fromUtf8(caption));
}

} // namespace

mainWindow* mainWindow::instance() {
    if (!openWindow()) {
        auto* window = new mainWindow;
        // Stored before Event_Open runs, so code reached from there that asks for the window finds
        // this one and does not build a second.
        openWindow() = window;
        // Runs before show(), so a stored frame is in place before the window appears and the
        // opened flag is already set when showEvent queues its frame write.
        window->Event_Open();
        window->show();
    }
    return openWindow();
}

// Null when no main window is open; unlike instance(), it never builds one.
mainWindow* mainWindow::instanceIfOpen() {
    return openWindow();
}

mainWindow::mainWindow() {
    setObjectName(QStringLiteral("mainWindow"));
    // An accepted close also deletes the window. Code that goes on after close() must hold it
    // through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // The placeholder carries the modified mark that stands for unsaved changes; the title itself never changes.
    setWindowTitle(QStringLiteral("Verbatix[*]"));
    // Has an effect on macOS only.
    setUnifiedTitleAndToolBarOnMac(true);

    MainMenuBar::instance()->attachTo(this);

    VerbatixToolBar = new MainToolbar(this);
    VerbatixToolBar->setObjectName(QStringLiteral("VerbatixToolBar"));
    addToolBar(Qt::TopToolBarArea, VerbatixToolBar);
    connect(VerbatixToolBar, &QToolBar::actionTriggered, this, &mainWindow::VerbatixToolBar_Action);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("mainWindowContent"));
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    // A child widget does not fill its background by itself; without this the white set above
    // would not be painted.
    content->setAutoFillBackground(true);
    content->setMinimumSize(builtWidth, 300);
    setCentralWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildFilterBar(content);
    column->addWidget(rFilter);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    lEntries = new SnippetEntriesListBox(content);
    lEntries->setObjectName(QStringLiteral("lEntries"));
    lEntries->setFixedWidth(204);
    // Ctrl+Backspace deletes a word in every text field; it deletes the snippet only from the list.
    MainMenuBar::instance()->giveKeyTo(QStringLiteral("FileDeleteSnippet"), lEntries);
    row->addWidget(lEntries);

    buildTagColumn(content);
    row->addWidget(tagColumn);

    auto* editorColumn = new QWidget(content);
    editorColumn->setObjectName(QStringLiteral("editorColumn"));
    buildEditorColumn(editorColumn);
    // The only column with a stretch factor: it takes the width that the list (204) and the tag
    // column (166) leave. At a content width of 900 with the tags shown, that is 530.
    row->addWidget(editorColumn, 1);

    // The built frame: the content area at its designed size under the menu bar and the toolbar.
    resize(builtWidth, builtHeight + menuBar()->sizeHint().height() + VerbatixToolBar->sizeHint().height());

    // Each move or resize starts the timer anew, so a drag that sends events without a pause of
    // 300 ms leads to one write, after it ends.
    m_frameWriter.setSingleShot(true);
    m_frameWriter.setInterval(frameWriteDelay);
    connect(&m_frameWriter, &QTimer::timeout, this, &mainWindow::updatePreference);

    // The menus outlive every main window: their captions start from this window's built state.
    setItemCaption("ViewShowFilter", "Show Filter");
    setItemCaption("ViewTags", "Hide Tags");
    setItemCaption("ViewHideToolbar", "Hide Toolbar");

    // Has to follow the building of the widgets, since it registers a handler with lEntries as its
    // owner.
    AddMenuHandlers();
    lEntries_Open();
    tSnippet_Open();

    connect(this, &mainWindow::singleSnippetWindowRequested, this,
            [](const QString& id, const QString& title) { wHelper::openSnippet(id, title); });
    // The preferences window's OK restyles whichever main window is open then.
    wPreferences::setEditorStyleApplier([](const QString& font, int size, const QColor& color) {
        // The window is looked up when the preferences are applied, not captured, so the function
        // stays usable after this window is gone and does nothing when none is open.
        if (mainWindow* window = instanceIfOpen())
            window->applyEditorStyle(font, size, color);
    });
}

mainWindow::~mainWindow() = default;

// Builds the filter bar and keeps direct pointers to its controls, so the rest of the window can
// use them without going through the bar.
void mainWindow::buildFilterBar(QWidget* parent) {
    rFilter = new SearchFilterBar(parent);
    rFilter->setDatabase(ProgramServices::library());
    tSearch = rFilter->tSearch();
    closeButtonClean = rFilter->closeButtonClean();
    pmFilterMode = rFilter->pmFilterMode();
    pmFilterDate = rFilter->pmFilterDate();
    pmOrderBy = rFilter->pmOrderBy();
    orderDirection = rFilter->orderDirection();
    bSearch = rFilter->bSearch();
    // The labels are found by object name; a label renamed in the bar would leave a null pointer
    // here, with no compile error.
    Label1 = rFilter->findChild<QLabel*>(QStringLiteral("Label1"));
    Label2 = rFilter->findChild<QLabel*>(QStringLiteral("Label2"));
    Label3 = rFilter->findChild<QLabel*>(QStringLiteral("Label3"));
    rFilter->setSettleEdits([this] { return checkForChanges(); });
    connect(rFilter, &SearchFilterBar::searchFinished, this, &mainWindow::searchFinished);
}

// Builds the tag column, keeps pointers to its controls and ties its two change signals to the
// window's record of unsaved changes.
void mainWindow::buildTagColumn(QWidget* parent) {
    tagColumn = new TagColumn(parent);
    tagColumn->setDatabase(ProgramServices::library());
    // The editor pages begin where the column ends, one point into the snippet list's border.
    tagColumn->setFixedWidth(166);
    lTagEntries = tagColumn->lTagEntries();
    tTagEntry = tagColumn->tTagEntry();
    bAddTag = tagColumn->bAddTag();
    bDeleteTag = tagColumn->bDeleteTag();
    // The entry row lines up with the page strip beside it.
    for (QToolButton* button : {bAddTag, bDeleteTag})
        button->setFixedSize(34, 20);
    tTagEntry->setFixedHeight(20);
    connect(tagColumn, &TagColumn::tagsChanged, this, &mainWindow::SetContentsChanged);
    // SetContentsChanged and setContentsChanged are two methods that differ only in the first
    // letter. The quiet signal goes to the second one, with the flag given outright.
    connect(tagColumn, &TagColumn::tagsChangedQuietly, this, [this] { setContentsChanged(true); });
}

// Builds the stack of the editor and preview pages, with the strip of page buttons below it.
void mainWindow::buildEditorColumn(QWidget* parent) {
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ppEditors = new QStackedWidget(parent);
    ppEditors->setObjectName(QStringLiteral("ppEditors"));
    auto* editPage = new QWidget(ppEditors);
    editPage->setObjectName(QStringLiteral("editPage"));
    auto* editLayout = new QVBoxLayout(editPage);
    editLayout->setContentsMargins(11, 8, 2, 9);
    tSnippet = new SnippetTextEdit(editPage);
    tSnippet->setObjectName(QStringLiteral("tSnippet"));
    tSnippet->setFrameShape(QFrame::NoFrame);
    // The Tab key types a tab into the snippet and does not move the focus.
    tSnippet->setTabChangesFocus(false);
    tSnippet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette editorPalette = tSnippet->palette();
    // Disabled (no snippet selected), text and background keep the desktop's disabled colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        editorPalette.setColor(group, QPalette::Base, Qt::white);
        editorPalette.setColor(group, QPalette::Text, Qt::black);
    }
    // The selection stays visible while the editor does not have the focus.
    editorPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                           editorPalette.color(QPalette::Active, QPalette::Highlight));
    editorPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                           editorPalette.color(QPalette::Active, QPalette::HighlightedText));
    tSnippet->setPalette(editorPalette);
    editLayout->addWidget(tSnippet);
    ppEditors->addWidget(editPage);

    htmlPreview = new PreviewPane(ppEditors);
    htmlPreview->setObjectName(QStringLiteral("htmlPreview"));
    ppEditors->addWidget(htmlPreview);
    // Pages are numbered in the order they were added: 0 is the editor, 1 the preview. The
    // pageAction values below use the same numbers and must change with that order.
    ppEditors->setCurrentIndex(0);
    column->addWidget(ppEditors, 1);

    rPageSelector = new QFrame(parent);
    rPageSelector->setObjectName(QStringLiteral("rPageSelector"));
    rPageSelector->setFixedHeight(20);
    // The rule names the frame by its object name, so the border and colour do not spread to other
    // frames inside it.
    rPageSelector->setStyleSheet(QStringLiteral("QFrame#rPageSelector { background-color: rgb(199, 198, 212);"
                                                " border: 1px solid rgb(119, 119, 127); }"));
    auto* strip = new QHBoxLayout(rPageSelector);
    // The strip is 20 high; 1 above and 1 below leave exactly the 18 that the buttons take.
    strip->setContentsMargins(0, 1, 20, 1);
    strip->setSpacing(0);
    // The stretch pushes both buttons to the right, where the margin keeps them 20 from the edge.
    strip->addStretch(1);

    psEdit = new PageSelectorButton(rPageSelector);
    psEdit->setObjectName(QStringLiteral("psEdit"));
    psEdit->setFixedSize(18, 18);
    psEdit->setBackdrop(Pictures::Edit());
    psPreview = new PageSelectorButton(rPageSelector);
    psPreview->setObjectName(QStringLiteral("psPreview"));
    psPreview->setFixedSize(18, 18);
    psPreview->setBackdrop(Pictures::Preview());
    strip->addWidget(psEdit);
    strip->addSpacing(5);
    strip->addWidget(psPreview);
    column->addWidget(rPageSelector);

    // Target, page number, pictures and connections are all in place before setCurrentState(true)
    // at the end, so that call works on a button that is fully set up.
    psEdit->pagePanelTarget = ppEditors;
    psEdit->pageAction = 0;
    psEdit->normalState = Pictures::Edit();
    psEdit->selectedState = Pictures::EditSelected();
    psPreview->pagePanelTarget = ppEditors;
    psPreview->pageAction = 1;
    psPreview->normalState = Pictures::Preview();
    psPreview->selectedState = Pictures::PreviewSelected();
    connect(psEdit, &PageSelectorButton::Action, this, &mainWindow::psEdit_Action);
    connect(psPreview, &PageSelectorButton::Action, this, &mainWindow::psPreview_Action);
    // The editor page is the page shown at open.
    psEdit->setCurrentState(true);
}

// Registers what the menu commands do while this window exists: first the table of member
// functions, then the text tools, the list's own Copy and the tag list's edit handlers, and last
// the pass that enables and disables items.
void mainWindow::AddMenuHandlers() {
    using Handler = bool (mainWindow::*)();
    // Every handler has the same shape, no arguments and a bool result, so a new command needs one
    // row here and one such method.
    const std::pair<const char*, Handler> bindings[] = {
        {"exportAllAsText", &mainWindow::_exportAllAsText_Action},
        {"ExportAllJSON", &mainWindow::_ExportAllJSON_Action},
        {"exportHTML", &mainWindow::_exportHTML_Action},
        {"ExportSelectedAs…PDF", &mainWindow::_ExportSelectedAsPDF_Action},
        {"ExportSelectedAs…RTF", &mainWindow::_ExportSelectedAsRTF_Action},
        {"ExportSelectedAs…Text", &mainWindow::_ExportSelectedAsText_Action},
        {"ExportSelectedAs…Word", &mainWindow::_ExportSelectedAsWord_Action},
        {"filecloseWindow", &mainWindow::_filecloseWindow_Action},
        {"fileDeleteSnippet", &mainWindow::_fileDeleteSnippet_Action},
        {"fileduplicate", &mainWindow::_fileduplicate_Action},
        {"fileNewSnippet", &mainWindow::_fileNewSnippet_Action},
        {"filenewSnippetfromFile…", &mainWindow::_filenewSnippetfromFile_Action},
        {"fileNewSnippetfromSelection", &mainWindow::_fileNewSnippetfromSelection_Action},
        {"filenewSnippetfromShell…", &mainWindow::_filenewSnippetfromShell_Action},
        {"filenewSnippetfromURL…", &mainWindow::_filenewSnippetfromURL_Action},
        {"filesave", &mainWindow::_filesave_Action},
        {"snippetSendEmail", &mainWindow::_snippetSendEmail_Action},
        {"viewEditionMode", &mainWindow::_viewEditionMode_Action},
        {"viewPreviewMode", &mainWindow::_viewPreviewMode_Action},
        {"viewHideToolbar", &mainWindow::_viewHideToolbar_Action},
        {"viewTextExpansionEditor", &mainWindow::_viewTextExpansionEditor_Action},
        {"windowHTMLPreview", &mainWindow::_windowHTMLPreview_Action},
        {"snippetEditTitle", &mainWindow::_snippetEditTitle_Action},
        {"viewShowFilter", &mainWindow::_viewShowFilter_Action},
        {"viewTags", &mainWindow::_viewTags_Action},
        {"editsearch", &mainWindow::_editsearch_Action},
        {"snippetSearchwithSelection", &mainWindow::_snippetSearchwithSelection_Action},
        {"snippetViewAll", &mainWindow::_snippetViewAll_Action},
        {"snippetFIndNext", &mainWindow::_snippetFIndNext_Action},
        {"snippetFindandReplace", &mainWindow::_snippetFindandReplace_Action},
        {"viewTagEditor", &mainWindow::_viewTagEditor_Action},
        {"editnewExpansionfromSelection…", &mainWindow::_editnewExpansionfromSelection_Action},
        {"EditIncrementSize", &mainWindow::_editincrementSize_Action},
        {"EditReduceSize", &mainWindow::_editreduceSize_Action},
        {"snippetConverttoText", &mainWindow::_snippetConverttoText_Action},
        {"textConverttoPlainText", &mainWindow::_textConverttoPlainText_Action},
        {"editBold", &mainWindow::_editBold_Action},
        {"edititalic", &mainWindow::_edititalic_Action},
        {"editunderline", &mainWindow::_editunderline_Action},
        {"editcolor", &mainWindow::_editcolor_Action},
    };
    MenuCommands* commands = MenuCommands::instance();
    for (const auto& [name, handler] : bindings) {
        // The lambda takes its own copy of the member pointer, because the table is a local that
        // ends with this function.
        commands->addMenuHandler(this, QString::fromUtf8(name),
                                 [this, handler = handler] { return (this->*handler)(); });
    }
    // The text tools act on the editor; each is one undoable edit of it.
    for (const TextCommands::MenuCommand& command : TextCommands::menuCommands()) {
        commands->addMenuHandler(this, QString::fromUtf8(command.itemName), [this, command] {
            resetIdleTimer();
            // Commands marked this way bring the editor page to the front before they run, so
            // their effect is not hidden behind the preview.
            if (command.showsEditorPage)
                psEdit->setCurrentState(true);
            command.run(tSnippet, this);
            return true;
        });
    }
    // Edit > Copy with the list in front copies the whole snippet in the editor.
    commands->addMenuHandler(lEntries, QStringLiteral("EditCopy"), [this] { return lEntries_CopySelectedRow(); });
    addTagListEditHandlers();
    commands->addEnablingPass(this, [this] { Event_EnableMenuItems(); });
}

// Restores the stored state in a fixed order: preferences are registered first because the frame,
// the filter bar and the tag column are then set from them, and the opened flag comes last.
void mainWindow::Event_Open() {
    if (SnippetsDatabase* database = ProgramServices::library())
        database->registerPreferences();

    const QString frame = ProgramServices::preference(QStringLiteral("mainWindow"));
    // Without a stored frame, the frame is stored once the window is shown where it was placed.
    if (!frame.isEmpty())
        applyFrame(frame);

    rFilter->applyFilterPreference();
    // The caption names what the next click will do, so it is the opposite of the current state: a
    // filter that is shown reads "Hide Filter".
    setItemCaption("ViewShowFilter", rFilter->filterShown() ? "Hide Filter" : "Show Filter");
    tagColumn->applyTagsPreference();
    setItemCaption("ViewTags", tagColumn->tagsShown() ? "Hide Tags" : "Show Tags");

    loadAllEntries();
    refreshExpandMenu();
    // From here on, moves and resizes start the frame writer. Those caused by the restoring above
    // did not, so opening cannot write back a half-restored frame.
    opened = true;
}

void mainWindow::applyFrame(const QString& stored) {
    WindowPlacement::restore(this, stored, geometry());
}

void mainWindow::updatePreference() {
    // A window moved while the library is rewritten on another thread keeps its frame until the rewrite ends.
    if (LibraryRewriteProgress::isRunning()) {
        // The timer is single-shot, so it is started again here and the check repeats every 300 ms
        // until the rewrite is over.
        m_frameWriter.start();
        return;
    }
    // Both flags are needed: opened says the stored state has been applied, placed says the window
    // has been shown. A frame taken earlier could be one the user never saw.
    if (opened && placed)
        updateFramePreference();
}

void mainWindow::updateFramePreference() {
    ProgramServices::setPreference(QStringLiteral("mainWindow"), WindowPlacement::frameText(this));
}

void mainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    placed = true;
    // Before the window is mapped: its frame is stored once the platform has placed it.
    QTimer::singleShot(0, this, &mainWindow::updatePreference);
}

void mainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (opened)
        m_frameWriter.start();
}

void mainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (opened)
        m_frameWriter.start();
}

void mainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // ActivationChange arrives when the window gains activation and when it loses it; the second
    // test keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

// Draws the dock picture again when the window comes to the front with unsaved changes.
void mainWindow::Event_Activate() {
    if (ContentsChanged())
        DockTile::drawPicture(Pictures::VerbatixB1024());
}

bool mainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, as only a key event may be treated as a QKeyEvent. A
    // true result from tSnippet_KeyDown swallows the key, and the editor never sees it.
    if (watched == tSnippet && event->type() == QEvent::KeyPress && tSnippet_KeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void mainWindow::closeEvent(QCloseEvent* event) {
    // A move made less than 300 ms before the close is still waiting in the timer, which goes away
    // with the window, so it is written now.
    if (m_frameWriter.isActive()) {
        m_frameWriter.stop();
        updatePreference();
    }
    if (!Event_Close()) {
        event->ignore();
        return;
    }
    event->accept();
    ProgramServices* program = ProgramServices::instance();
    // Closed by the user, the program ends (there is nothing to reopen it from); the idle lock
    // reopens it later instead.
    if (program && !program->isClosingForLock())
        program->quitProgram();
}

// Closes the window with m_storesWithoutAsking set for just the length of this close.
void mainWindow::closeStoringEdit() {
    QPointer<mainWindow> self(this);
    m_storesWithoutAsking = true;
    close();
    // close() can run a question with an event loop of its own, in which the window may be
    // deleted; the flag is touched only if the window is still there.
    if (self)
        m_storesWithoutAsking = false;
}

// Returns false to keep the window open. Edits are settled before any other window is closed, so a
// refusal here leaves the others as they were.
bool mainWindow::Event_Close() {
    // A command's result going into the editor is settled whole: the close comes back once it is in.
    if (ResultInsertion::inProgress()) {
        // The flag is copied into the lambda because closeStoringEdit has already cleared it by
        // the time the insertion ends; the copy lets the second close run in the same mode as the
        // first.
        ResultInsertion::after(this, [this, storing = m_storesWithoutAsking] {
            if (storing)
                closeStoringEdit();
            else
                close();
        });
        return false;
    }
    QPointer<mainWindow> self(this);
    if (!settleEdits(false)) {
        // The pointer is tested first, because the question is a member call and must not be made
        // on a window that was deleted while its edits were being settled.
        if (!self || keepsEditingRefusedSave())
            return false;
        // Reached when the user gives up the changes: the window no longer counts as modified, and
        // the dock picture goes back with it.
        setContentsChanged(false);
        DockTile::reset();
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        // Hidden windows are left alone, as are the popups, tooltips and desktop widgets tested
        // for below; visible dialogs are closed like other windows.
        if (window == this || !window->isVisible())
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        // The answer is not looked at, so a window that refuses to close does not hold back the
        // main window.
        window->close();
    }
    return true;
}

// Asks what to do with an edit that could not be saved, and returns true when the user wants to go
// on editing.
bool mainWindow::keepsEditingRefusedSave() {
    // The window may be closed under the question's own event loop, so the box must not be owned by the stack.
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("showDialog"));
    box->setWindowTitle(QStringLiteral("Verbatix"));
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("The snippet could not be saved."));
    box->setInformativeText(QStringLiteral("Its changes are still in the editor; closing now loses them."));
    QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    QPushButton* lose = box->addButton(QStringLiteral("Lose Changes"), QMessageBox::DestructiveRole);
    box->setDefaultButton(keep);
    // Enter and Escape both mean Keep Editing, so changes are not lost by a key pressed out of
    // habit.
    box->setEscapeButton(keep);
    QuitEnding::set(box, [keep] { keep->click(); });
    box->exec();
    if (!box)
        return false;
    // Compared with the Lose Changes button, so ending the question in another way counts as
    // keeping the edit.
    const bool keeps = box->clickedButton() != lose;
    // The window is the box's parent and would otherwise hold on to it until the window itself is
    // deleted.
    delete box;
    return keeps;
}

QMenu* mainWindow::createPopupMenu() {
    // The View menu's caption is the only record of the toolbar's state; no other switch may hide it.
    return nullptr;
}

// Changes the bar and the caption together. The menu command reads the caption to choose its
// direction, so calling the bar directly would leave the next click doing the opposite of what is
// wanted.
void mainWindow::showfilter(bool show) {
    rFilter->showfilter(show);
    setItemCaption("ViewShowFilter", show ? "Hide Filter" : "Show Filter");
}

// Keeps the tag column and its caption in step, for the same reason as showfilter.
void mainWindow::viewTags(bool show) {
    tagColumn->viewTags(show);
    setItemCaption("ViewTags", show ? "Hide Tags" : "Show Tags");
}

bool mainWindow::_viewEditionMode_Action() {
    resetIdleTimer();
    // Goes through the page button and does not touch ppEditors directly; the preview command does
    // the same with its own button.
    psEdit->setCurrentState(true);
    return true;
}

bool mainWindow::_viewPreviewMode_Action() {
    resetIdleTimer();
    psPreview->setCurrentState(true);
    return true;
}

bool mainWindow::_viewHideToolbar_Action() {
    resetIdleTimer();
    QAction* item = MainMenuBar::instance()->item(QStringLiteral("ViewHideToolbar"));
    // Read before anything changes: the caption "Hide Toolbar" gives true, so the toolbar is
    // hidden and the caption becomes "Show Toolbar"; the next call finds that and reverses both.
    const bool hide = item->text().compare(QLatin1String("Hide Toolbar"), Qt::CaseInsensitive) == 0;
    VerbatixToolBar->setVisible(!hide);
    item->setText(hide ? QStringLiteral("Show Toolbar") : QStringLiteral("Hide Toolbar"));
    return true;
}

bool mainWindow::_viewShowFilter_Action() {
    resetIdleTimer();
    QAction* item = MainMenuBar::instance()->item(QStringLiteral("ViewShowFilter"));
    // Only the exact caption "Show Filter" shows the bar; any other text hides it.
    showfilter(item->text() == QLatin1String("Show Filter"));
    return true;
}

bool mainWindow::_viewTags_Action() {
    resetIdleTimer();
    QAction* item = MainMenuBar::instance()->item(QStringLiteral("ViewTags"));
    // The test is the other way round from the filter's: any caption but "Hide Tags" shows the
    // column.
    viewTags(item->text() != QLatin1String("Hide Tags"));
    return true;
}

// The commands here call this first, so using one counts as activity and starts the idle time
// over.
void mainWindow::resetIdleTimer() {
    ProgramServices::restartIdleTimer();
}
