// The editor page of the main window: its style, change tracking, saving and settling, and the two pages.
#include "app/App.h"
#include "app/DockTile.h"
#include "app/Pictures.h"
#include "app/UserMessage.h"
#include "mainwindow/EditorPreferences.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wWebPreview.h"
#include "store/SnippetsDatabase.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {
SnippetsDatabase* library() {
    App* app = App::instance();
    return app ? app->database.get() : nullptr;
}

QString preference(const QString& key) {
    SnippetsDatabase* database = library();
    return database ? database->getPreferenceFor(key) : QString();
}

// The fixed-width font the editor starts from, whatever the "Font" preference says.
QString editorOwnFontFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}
} // namespace

void mainWindow::tSnippet_Open() {
    // The editor's style comes from the preferences row, which a library made a moment ago does not have yet.
    if (SnippetsDatabase* database = library())
        database->registerPreferences();
    connect(tSnippet, &QPlainTextEdit::textChanged, this, &mainWindow::tSnippet_TextChange);
    // Only whether the editor has a selection matters to the menus, not every move of the caret.
    connect(tSnippet, &QPlainTextEdit::copyAvailable, this, &mainWindow::refreshMenus);
    connect(ppEditors, &QStackedWidget::currentChanged, this, &mainWindow::ppEditors_Change);
    resetStyle();
}

void mainWindow::resetStyle() {
    m_fontFamily = editorOwnFontFamily();
    m_textColor = Qt::black;
    m_textSize = 12;
    tSnippet_ResetStyle();
}

void mainWindow::tSnippet_ResetStyle() {
    const QString font = preference(QStringLiteral("Font"));
    if (!EditorPreferences::keepsEditorFont(font))
        m_fontFamily = font;
    const auto color = EditorPreferences::color(preference(QStringLiteral("textColor")));
    m_textColor = color ? QColor(color->red, color->green, color->blue) : QColor(Qt::black);
    m_textSize = EditorPreferences::textSize(preference(QStringLiteral("fontsize")));
    applyEditorFont();
}

void mainWindow::setEditorTextSize(int size) {
    m_textSize = std::clamp(size, 0, 288);
    applyEditorFont();
}

void mainWindow::applyEditorFont() {
    QFont font = m_fontFamily.isEmpty()                  ? QApplication::font()
                 : m_fontFamily == editorOwnFontFamily() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                         : QFont(m_fontFamily);
    font.setPointSize(m_textSize > 0 ? m_textSize : QApplication::font().pointSize());
    if (tSnippet->font() != font)
        tSnippet->setFont(font);
    QPalette colors = tSnippet->palette();
    if (colors.color(QPalette::Text) != m_textColor) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            colors.setColor(group, QPalette::Text, m_textColor);
        tSnippet->setPalette(colors);
    }
}

void mainWindow::tSnippet_TextChange() {
    if (lEntries->DoingChanges || importingFile)
        return;
    renderPreviews(false, true);
    SetContentsChanged();
}

void mainWindow::setContentsChanged(bool changed) {
    if (m_contentsChanged == changed && isWindowModified() == changed)
        return;
    m_contentsChanged = changed;
    setWindowModified(changed);
    refreshMenus();
}

void mainWindow::SetContentsChanged() {
    setContentsChanged(true);
    // Every keystroke comes here; the program's icon is only swapped once.
    if (QApplication::windowIcon().cacheKey() != Pictures::VerbatixB1024().cacheKey())
        DockTile::drawPicture(Pictures::VerbatixB1024());
}

bool mainWindow::updateSnippet() {
    SnippetsDatabase* database = library();
    if (!database)
        return false;
    QStringList tags;
    for (int row = 0; row < lTagEntries->topLevelItemCount(); ++row)
        tags << lTagEntries->topLevelItem(row)->text(0);
    return database->saveSnippetForID(currentSnippetID, tSnippet->toPlainText(), currentTitle,
                                      QString::number(m_textSize), tags);
}

void mainWindow::showSaveError() {
    UserMessage::show(QStringLiteral("Save Error\n\nThe snippet could not be saved, so its changes are still in the "
                                     "editor."),
                      this);
}

bool mainWindow::save() {
    if (!updateSnippet()) {
        SetContentsChanged();
        showSaveError();
        return false;
    }
    setContentsChanged(false);
    DockTile::reset();
    return true;
}

bool mainWindow::checkForChanges() {
    if (ContentsChanged()) {
        bool update = true;
        if (EditorPreferences::asksBeforeSaving(preference(QStringLiteral("savechanges")))) {
            update = showDialog(QStringLiteral("Do you want to save the last modified snippet?"),
                                QStringLiteral("If you don't save, your changes will be lost."),
                                QStringLiteral("Update"), QStringLiteral("Discard"));
        }
        if (update) {
            if (!updateSnippet()) {
                SetContentsChanged();
                showSaveError();
                return false;
            }
        } else if (SnippetsDatabase* database = library()) {
            SnippetListModel* entries = lEntries->entries();
            const int row = entries->idAt(lastSelectedRow) == currentSnippetID ? lastSelectedRow
                                                                               : entries->rowForID(currentSnippetID);
            entries->setTitleAt(row, database->titleForRowID(currentSnippetID));
        }
    }
    setContentsChanged(false);
    DockTile::reset();
    return true;
}

void mainWindow::ppEditors_Change(int page) {
    if (page == 1)
        renderPreviews(true, false);
}

void mainWindow::renderPreviews(bool page, bool window) {
    if (page && ppEditors->currentIndex() == 1)
        htmlPreview->view()->setMarkdownNow(tSnippet->toPlainText());
    if (window) {
        wWebPreview* preview = wWebPreview::existingInstance();
        if (preview && preview->isVisible())
            preview->htmlRender()->setMarkdown(tSnippet->toPlainText());
    }
}

bool mainWindow::_snippetEditTitle_Action() {
    resetIdleTimer();
    lEntries->editSelectedTitle();
    return true;
}
