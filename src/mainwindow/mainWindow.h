#pragma once

#include <QMainWindow>
#include <QString>
#include <QTimer>

class ArrowButton;
class closeButton;
class MainToolbar;
class PageSelectorButton;
class PreviewPane;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QTreeWidget;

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
    // Unsaved changes of the snippet in the editor.
    bool ContentsChanged = false;
    // True once Event_Open has finished; only then is the frame remembered.
    bool opened = false;
    QString selectedDate;

    QListWidget* lEntries;
    QTreeWidget* lTagEntries;
    QLineEdit* tTagEntry;
    MainToolbar* VerbatixToolBar;
    QToolButton* bAddTag;
    QToolButton* bDeleteTag;
    QFrame* rFilter;
    QPushButton* bSearch;
    QLineEdit* tSearch;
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
    // A file handed to the program; it becomes a new snippet.
    void newSnippetFromFile(const QString& file);
    // Stores the snippet in the editor (text, title, text size, tags); leaves the changed mark alone.
    bool updateSnippet();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    mainWindow();
    void buildFilterBar(QWidget* parent);
    void buildTagColumn(QWidget* parent);
    void buildEditorColumn(QWidget* parent);
    void AddMenuHandlers();

    void Event_Open();
    void Event_Activate();
    void Event_Close();
    void Event_Resizing();
    void applyFrame(const QString& stored);
    void updateFramePreference();

    void psEdit_Action();
    void psPreview_Action();
    void VerbatixToolBar_Action(QAction* item);
    bool _viewEditionMode_Action();
    bool _viewPreviewMode_Action();
    bool _viewHideToolbar_Action();
    bool _viewShowFilter_Action();
    bool _viewTags_Action();

    void resetIdleTimer();

    QWidget* m_tagColumn = nullptr;
    QTimer m_frameWriter;
};
