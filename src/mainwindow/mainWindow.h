#pragma once

#include "mainwindow/LineEnds.h"
#include "store/SnippetRows.h"
#include "store/StoreTypes.h"
#include "texttools/FindHelper.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ArrowButton;
class MainToolbar;
class PageSelectorButton;
class PlaceholderDialogPrompter;
class PreviewPane;
class PreviewWebView;
class QKeyEvent;
class SearchFilterBar;
class SnippetsDatabase;
class SnippetEntriesListBox;
class TagColumn;
class TagsEntriesListBox;
class TextExpanderDataSource;
class TextExpanderHelper;
class TextFieldAutocomplete;
class closeButton;
class wFindReplace;
struct SearchOutcome;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;

// The program's one document window: the snippet list, the tag column, the editor and preview pages
// with their page strip, the filter bar (hidden when built) and the main toolbar. Reached through
// instance(); closing it destroys it, and the next instance() builds a fresh one.
class mainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open main window, or a new one, built, opened and shown.
    static mainWindow* instance();
    // The open main window or null; for code that must not bring a closed window back.
    static mainWindow* instanceIfOpen();

    static constexpr int builtWidth = 850;
    static constexpr int builtHeight = 364;

    // The snippet in the editor.
    QString currentSnippetID;
    QString currentTitle;
    int lastSelectedRow = 0;
    bool importingFile = false;
    // Unsaved changes of the snippet in the editor, shown as the window's modified mark.
    bool ContentsChanged() const { return m_contentsChanged; }
    void setContentsChanged(bool changed);
    // True once Event_Open has finished; only then is the frame remembered.
    bool opened = false;
    // True once shown: before that the window manager has not placed it, so there is no frame to remember.
    bool placed = false;
    // Find-next state of the last search that had a text and listed rows; none before that.
    std::optional<FindHelper> searching;
    // The row to select once the next search's answer has refilled the list.
    std::optional<int> rowAfterSearch;
    // The window's one find-and-replace window, while it is open.
    QPointer<wFindReplace> windowSearch;
    // The date range of every search: a date word, or a period's two bounds joined by "#".
    QString selectedDate() const;

    SnippetEntriesListBox* lEntries;
    // The tag column and its controls.
    TagColumn* tagColumn;
    TagsEntriesListBox* lTagEntries;
    TextFieldAutocomplete* tTagEntry;
    MainToolbar* VerbatixToolBar;
    QToolButton* bAddTag;
    QToolButton* bDeleteTag;
    // The filter bar and its controls.
    SearchFilterBar* rFilter;
    QPushButton* bSearch;
    TextFieldAutocomplete* tSearch;
    QLabel* Label1;
    QComboBox* pmFilterMode;
    QComboBox* pmFilterDate;
    QLabel* Label2;
    QComboBox* pmOrderBy;
    QLabel* Label3;
    ArrowButton* orderDirection;
    closeButton* closeButtonClean;
    QStackedWidget* ppEditors;
    QPlainTextEdit* tSnippet;
    PreviewPane* htmlPreview;
    QFrame* rPageSelector;
    PageSelectorButton* psPreview;
    PageSelectorButton* psEdit;

    // Stores the current frame under the preference "mainWindow" once the window has opened.
    void updatePreference();
    // Shows or hides the filter bar and remembers the choice in "filter".
    void showfilter(bool show);
    // Shows or hides the tag column and remembers the choice in "tags".
    void viewTags(bool show);
    // The snippet list: every snippet, or the rows given; either way the first row is selected and loaded.
    void loadAllEntries();
    void updatelistbox(const QList<SnippetListEntry>& entries);
    void updatelistbox(SnippetRows rows);

    // The editor's text as the snippet keeps it: every character as typed, line ends in the snippet's own style.
    QString snippetText() const;
    // Stores the snippet in the editor, an open title edit included; the changed mark stays as it is. False when
    // the library did not take it.
    bool updateSnippet();
    // Stores the snippet in the editor touching no window (an open title edit counts with what was typed so far):
    // for a program that is ending without its display.
    bool storeEditWithoutWindows();
    // File > Save: stores the snippet and clears the changed mark, or keeps the mark and says the save failed.
    bool save();
    // Settles unsaved changes before the snippet in the editor is replaced or used: saves them (asking first
    // when "savechanges" is "false"). False only when a save failed; the edit and its mark then stay.
    bool checkForChanges();
    // Marks the snippet in the editor changed, with the changed picture as the program's icon.
    void SetContentsChanged();

    // Adds a snippet, selects and loads it. False when the library could not add one; the user is told.
    bool addNewSnippet();
    // A new snippet holding a text the program puts in: unsaved until the user or a switch saves it.
    bool addNewSnippetWithText(const QString& text);
    // Asks, then deletes the snippet in the editor and selects the row that takes its place.
    void deleteSnippet();
    // A file becomes a new, saved snippet with the file's text. Nothing happens without a file or for anything
    // but a regular file; a file that cannot be read or reads past 50 MB is refused with a message. A file that
    // is not UTF-8 is read as Latin-1 and told: added to readAsLatin1 when given (to be told with others), or at
    // once.
    void newSnippetFromFile(const QString& file, QStringList* readAsLatin1 = nullptr);
    // The same, leaving the refusal to the caller to tell: why the file was refused, in words that follow its
    // quoted name ("is larger than 50 MB"); nothing when it was taken or there was nothing to take.
    std::optional<QString> importFile(const QString& file, QStringList* readAsLatin1 = nullptr);
    void newSnippetFromShell();
    void newSnippetFromURL();
    // Which answer of a question is the safe one: Escape, a close without an answer, a box gone under its loop
    // and a quit all give it.
    enum class SafeAnswer { Action, Alternate };
    // A question with two buttons; true for the action button, or when the action is the safe answer and the
    // question was left without a button.
    bool showDialog(const QString& message, const QString& explanation, const QString& actionCaption,
                    const QString& alternateCaption, SafeAnswer safe = SafeAnswer::Alternate);
    // Closes as close() does, storing the pending edit without asking first: nobody may be there to answer.
    void closeStoringEdit();

    // Edit > Expand: one item per stored expansion, in the library's order.
    void refreshExpandMenu();
    // Inserts the stored expansion with that row id at the editor's caret.
    void DoExpandText(const QString& id);
    // Shows the web preview window with the editor's text, saved or not.
    void DoHTMLPreview();

    // Shows the find-and-replace window on the editor, with the editor's selection as its find text.
    void searchAndReplace();
    // The tag editor, modally; then the list is refilled and the selected snippet loaded afresh, so the tag
    // texts in the column are the library's.
    void manageTags();
    // Restyles the editor as the preferences window asks: "System" is the system's standard font.
    void applyEditorStyle(const QString& font, int size, const QColor& color);

    // The editor's text size as stored with the snippet; 0 is the default size.
    int editorTextSize() const { return m_textSize; }
    void setEditorTextSize(int size);

signals:
    // Alt+click on a row, or "Open in Separate Window" on its context menu: the snippet in a window of its own.
    void singleSnippetWindowRequested(const QString& id, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    mainWindow();
    ~mainWindow() override;
    void buildFilterBar(QWidget* parent);
    void buildTagColumn(QWidget* parent);
    void buildEditorColumn(QWidget* parent);
    void AddMenuHandlers();

    void Event_Open();
    void Event_Activate();
    // Settles the edit and closes the other windows; false when the user keeps editing an edit the library
    // refused, and then nothing closes.
    bool Event_Close();
    // Asked when closing would lose an edit the library refused; keeping it is the default.
    bool keepsEditingRefusedSave();
    void applyFrame(const QString& stored);
    void updateFramePreference();

    // Snippet list.
    void lEntries_Open();
    void lEntries_Change();
    bool lEntries_CellClick(int row, Qt::KeyboardModifiers modifiers);
    void lEntries_DoubleClick();
    bool lEntries_KeyDown(QKeyEvent* event);
    void lEntries_CellTextChange(int row, const QString& text);
    void lEntries_CellLostFocus(int row);
    void lEntries_DropObject(const QStringList& files, const QString& text);
    QString lEntries_DragRow(int row);
    bool lEntries_CopySelectedRow();
    void loadSnippet(int row);
    void openSnippetWindow(int row);

    // Search and filter bar, find next, tag column.
    void searchFinished(const SearchOutcome& outcome);
    bool _editsearch_Action();
    bool _snippetSearchwithSelection_Action();
    bool _snippetViewAll_Action();
    bool _snippetFIndNext_Action();
    bool _snippetFindandReplace_Action();
    bool _viewTagEditor_Action();
    void addTagListEditHandlers();

    // Editor page.
    void tSnippet_Open();
    void tSnippet_TextChange();
    // A key on its way into the editor goes to the expander first; true when an expansion took its place.
    bool tSnippet_KeyDown(QKeyEvent* event);
    void tSnippet_ResetStyle();
    void resetStyle();
    void applyEditorFont();
    void ppEditors_Change(int page);
    void renderPreviews(bool page, bool window);
    // Shows the editor's text in a preview, at once or after the typing pause; a text held back from the editor
    // shows the editor's notice of why.
    void previewEditorText(PreviewWebView* view, bool now);
    bool _snippetEditTitle_Action();
    void showSaveError();
    bool settleEdits(bool tellSaveError);
    // Replaces the editor's text; the snippet's line ends take the style of the text's first one.
    void showSnippetText(const QString& text);
    // Text about to go into the editor: a text without line ends takes the style of its first one.
    void takeLineEndsFrom(const QString& text);

    // Snippet commands.
    void VerbatixToolBar_Action(QAction* item);
    bool _fileNewSnippet_Action();
    bool _fileNewSnippetfromSelection_Action();
    bool _filenewSnippetfromFile_Action();
    bool _filenewSnippetfromShell_Action();
    bool _filenewSnippetfromURL_Action();
    bool _fileduplicate_Action();
    bool _fileDeleteSnippet_Action();
    bool _filesave_Action();
    bool _filecloseWindow_Action();
    bool _exportAllAsText_Action();
    bool _ExportAllJSON_Action();
    bool _exportHTML_Action();
    bool _ExportSelectedAsPDF_Action();
    bool _ExportSelectedAsRTF_Action();
    bool _ExportSelectedAsText_Action();
    bool _ExportSelectedAsWord_Action();
    bool exportSelected(bool (SnippetsDatabase::*exporter)(const QString&, const QString&),
                        const QString& defaultSuffix = {});
    bool exportAll(bool (SnippetsDatabase::*exporter)(const QString&), const QString& suggestedName);
    bool exportToChosenFile(const QString& suggestedName, const QString& defaultSuffix,
                            const std::function<bool(SnippetsDatabase&, const QString&)>& write);
    bool _snippetSendEmail_Action();
    QString chooseFileToOpen(bool documentsOnly);
    QString chooseFileToSave(const QString& suggestedName, const QString& defaultSuffix);

    // Menus and the View commands.
    void Event_EnableMenuItems();
    void refreshMenus();
    void psEdit_Action();
    void psPreview_Action();
    bool _viewEditionMode_Action();
    bool _viewPreviewMode_Action();
    bool _viewHideToolbar_Action();
    bool _viewShowFilter_Action();
    bool _viewTags_Action();
    bool _viewTextExpansionEditor_Action();
    bool _windowHTMLPreview_Action();
    bool _editnewExpansionfromSelection_Action();
    bool _editincrementSize_Action();
    bool _editreduceSize_Action();
    int shownTextSize() const;
    bool _snippetConverttoText_Action();
    bool _textConverttoPlainText_Action();
    bool _editBold_Action();
    bool _edititalic_Action();
    bool _editunderline_Action();
    bool _editcolor_Action();
    void openExpansionEditor();

    void resetIdleTimer();
    // The library's expansions, looked up afresh at each request.
    static TextExpanderDataSource* libraryExpansions();

    std::unique_ptr<PlaceholderDialogPrompter> m_prompter;
    // The editor's own expander, fed every key typed into it.
    std::unique_ptr<TextExpanderHelper> expanderHelper;
    QTimer m_frameWriter;
    bool m_contentsChanged = false;
    // Set while closeStoringEdit closes the window.
    bool m_storesWithoutAsking = false;
    int m_textSize = 0;
    LineEnds::Style m_lineEnds = LineEnds::Style::LineFeed;
    // False while the text has had no line end: the first one to arrive decides the style.
    bool m_lineEndsKnown = false;
    // The text last put into the editor, and the editor's reading of it then.
    QString m_loadedText;
    QString m_loadedEditorText;
    // The loaded text has a line too long for the editor: it stays out, and the editor takes no edit.
    bool m_textHeldBack = false;
    QString m_fontFamily;
    QColor m_textColor = Qt::black;
};
