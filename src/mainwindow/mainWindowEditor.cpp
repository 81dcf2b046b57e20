// The editor page of the main window: its style, change tracking, saving and settling, and the two pages.
#include "expansion/PlaceholderDialogPrompter.h"
#include "expansion/TextExpanderHelper.h"
#include "mainwindow/PageSelectorButton.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "markdown/PreviewWebView.h"
#include "markdown/wWebPreview.h"
#include "store/SnippetsDatabase.h"
#include "store/TextExpanderDataSource.h"
#include "tags/TagColumn.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"
#include "ui/DockTile.h"
#include "ui/EditorPreferences.h"
#include "ui/MenuCommands.h"
#include "ui/Pictures.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>

namespace {
// The fixed-width font the editor starts from, whatever the "Font" preference says.
QString editorOwnFontFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// Asks whatever library the program has open at the moment of the request.
class LibraryExpansions : public TextExpanderDataSource {
public:
    std::optional<TextPair> textExpandForID(const QString& rowID) override {
        SnippetsDatabase* database = ProgramServices::library();
        return database ? database->textExpandForID(rowID) : std::nullopt;
    }
    std::optional<TextPair> textExpandForString(const QString& abbreviation) override {
        SnippetsDatabase* database = ProgramServices::library();
        return database ? database->textExpandForString(abbreviation) : std::nullopt;
    }
};

// Command chords are the editor's own shortcuts, never typing the expander should see.
QString expanderKey(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return {};
    return expanderKeyText(event->key(), event->text());
}
} // namespace

TextExpanderDataSource* mainWindow::libraryExpansions() {
    static LibraryExpansions expansions;
    return &expansions;
}

void mainWindow::tSnippet_Open() {
    // The editor's style comes from the preferences row, which a library made a moment ago does not have yet.
    if (SnippetsDatabase* database = ProgramServices::library())
        database->registerPreferences();
    m_prompter = std::make_unique<PlaceholderDialogPrompter>();
    expanderHelper = std::make_unique<TextExpanderHelper>(libraryExpansions(), m_prompter.get());
    tSnippet->installEventFilter(this);
    connect(tSnippet, &QPlainTextEdit::textChanged, this, &mainWindow::tSnippet_TextChange);
    if (auto* editor = qobject_cast<SnippetTextEdit*>(tSnippet)) {
        connect(editor, &SnippetTextEdit::textArriving, this, &mainWindow::takeLineEndsFrom);
        // Taking the selection away may join two lines into one too long to show.
        MenuCommands* commands = MenuCommands::instance();
        commands->addMenuHandler(editor, QStringLiteral("EditCut"),
                                 [editor] { return !editor->selectionMayGo(QStringLiteral("Nothing was cut.")); });
        commands->addMenuHandler(editor, QStringLiteral("EditClear"),
                                 [editor] { return !editor->selectionMayGo(QStringLiteral("Nothing was deleted.")); });
    }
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
    const QString font = ProgramServices::preference(QStringLiteral("Font"));
    if (!EditorPreferences::keepsEditorFont(font))
        m_fontFamily = font;
    const auto color = EditorPreferences::color(ProgramServices::preference(QStringLiteral("textColor")));
    m_textColor = color ? QColor(color->red, color->green, color->blue) : QColor(Qt::black);
    m_textSize = EditorPreferences::textSize(ProgramServices::preference(QStringLiteral("fontsize")));
    applyEditorFont();
}

void mainWindow::applyEditorStyle(const QString& font, int size, const QColor& color) {
    m_fontFamily = EditorPreferences::keepsEditorFont(font) ? editorOwnFontFamily() : font;
    m_textColor = color;
    setEditorTextSize(size);
}

bool mainWindow::tSnippet_KeyDown(QKeyEvent* event) {
    const QString key = expanderKey(event);
    if (key.isEmpty() || !expanderHelper || m_textHeldBack)
        return false;
    const QTextCursor cursor = tSnippet->textCursor();
    TextSnapshot area;
    area.selectionStart = cursor.selectionStart();
    area.selectionLength = cursor.selectionEnd() - cursor.selectionStart();
    // Only a Space can end a word, and only then does the expander read the text.
    if (key == QLatin1String(" "))
        area.text = TextCommands::editorText(tSnippet);
    const int revision = tSnippet->document()->revision();
    QPointer<mainWindow> self(this);
    const std::optional<TextReplacement> replacement = expanderHelper->addText(key, area);
    // Asking for placeholder values runs a modal loop, in which the window or its text may have changed.
    if (!self || !replacement || tSnippet->document()->revision() != revision ||
        TextCommands::editorText(tSnippet) != area.text)
        return false;
    QGuiApplication::clipboard()->setText(replacement->text);
    // Refused, the Space that asked for it goes with it.
    if (auto* editor = qobject_cast<SnippetTextEdit*>(tSnippet)) {
        if (const std::optional<QString> why = SnippetTextEdit::refusal(
                editor, replacement->start, replacement->start + replacement->length, replacement->text)) {
            editor->tellInPassing(*why + QStringLiteral(" The expansion is on the Clipboard."));
            return true;
        }
    }
    QTextCursor edit(tSnippet->document());
    takeLineEndsFrom(replacement->text);
    edit.beginEditBlock();
    edit.setPosition(int(replacement->start));
    edit.setPosition(int(replacement->start + replacement->length), QTextCursor::KeepAnchor);
    edit.insertText(replacement->text);
    edit.endEditBlock();
    edit.setPosition(int(replacement->caret));
    tSnippet->setTextCursor(edit);
    return true;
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

void mainWindow::takeLineEndsFrom(const QString& text) {
    if (m_lineEndsKnown || !LineEnds::hasLineEnd(text))
        return;
    m_lineEnds = LineEnds::firstStyle(text);
    m_lineEndsKnown = true;
}

void mainWindow::tSnippet_TextChange() {
    // A line end typed into a text that had none: the text keeps line feeds from now on.
    if (!m_lineEndsKnown && tSnippet->blockCount() > 1)
        m_lineEndsKnown = true;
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

QString mainWindow::snippetText() const {
    if (m_textHeldBack)
        return m_loadedText;
    const QString shown = TextCommands::editorText(tSnippet);
    // The editor shows every line end alike; a text the user has not changed is stored as it came.
    if (shown == m_loadedEditorText)
        return m_loadedText;
    return LineEnds::written(shown, m_lineEnds);
}

void mainWindow::showSnippetText(const QString& text) {
    m_lineEnds = LineEnds::firstStyle(text);
    m_lineEndsKnown = LineEnds::hasLineEnd(text);
    bool shown = true;
    if (auto* editor = qobject_cast<SnippetTextEdit*>(tSnippet))
        shown = editor->loadText(text);
    else
        tSnippet->setPlainText(text);
    m_textHeldBack = !shown;
    tSnippet->setReadOnly(m_textHeldBack);
    m_loadedText = text;
    m_loadedEditorText = TextCommands::editorText(tSnippet);
    if (m_loadedEditorText == text)
        m_loadedEditorText = text; // one copy of a long text, not two
}

bool mainWindow::updateSnippet() {
    // A title still being typed is part of the snippet; its shortcut may ask for placeholder values.
    QPointer<mainWindow> self(this);
    lEntries->commitTitleEdit();
    SnippetsDatabase* database = ProgramServices::library();
    if (!self || !database)
        return false;
    return database->saveSnippetForID(currentSnippetID, snippetText(), currentTitle, QString::number(m_textSize),
                                      tagColumn->tags());
}

bool mainWindow::storeEditWithoutWindows() {
    SnippetsDatabase* database = ProgramServices::library();
    return database && database->saveSnippetForID(currentSnippetID, snippetText(), currentTitle,
                                                  QString::number(m_textSize), tagColumn->tags());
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
    return settleEdits(true);
}

bool mainWindow::settleEdits(bool tellSaveError) {
    if (ContentsChanged()) {
        bool update = true;
        if (!m_storesWithoutAsking &&
            EditorPreferences::asksBeforeSaving(ProgramServices::preference(QStringLiteral("savechanges")))) {
            // The question has no Cancel: any way of leaving it but Discard keeps the edit.
            QPointer<mainWindow> self(this);
            update = showDialog(QStringLiteral("Do you want to save the last modified snippet?"),
                                QStringLiteral("If you don't save, your changes will be lost."),
                                QStringLiteral("Update"), QStringLiteral("Discard"), SafeAnswer::Action);
            if (!self)
                return false;
        }
        if (update) {
            if (!updateSnippet()) {
                SetContentsChanged();
                if (tellSaveError)
                    showSaveError();
                return false;
            }
        } else if (SnippetsDatabase* database = ProgramServices::library()) {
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
        previewEditorText(htmlPreview->view(), true);
    if (window) {
        wWebPreview* preview = wWebPreview::existingInstance();
        if (preview && preview->isVisible())
            previewEditorText(preview->htmlRender(), false);
    }
}

void mainWindow::previewEditorText(PreviewWebView* view, bool now) {
    if (m_textHeldBack) {
        // Converting the line would cost what showing it in the editor does.
        view->setPageHtml(QStringLiteral("<!DOCTYPE HTML>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n</head>\n<body>\n"
                                         "<p>%1</p>\n</body>\n</html>")
                              .arg(tSnippet->placeholderText().toHtmlEscaped()));
        return;
    }
    const QString text = TextCommands::editorText(tSnippet);
    if (now)
        view->setMarkdownNow(text);
    else
        view->setMarkdown(text);
}

bool mainWindow::_snippetEditTitle_Action() {
    resetIdleTimer();
    lEntries->editSelectedTitle();
    return true;
}
