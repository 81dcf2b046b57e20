/*
 * Runs a search window over one editor: Find compiles the fields into a search and selects a
 * match, and Replace and Replace All then work from that compiled search. Changing the Find text
 * or either check box drops it, so the next Find compiles anew and starts at the top. The searched
 * text is fetched again for every command, since the editor can change in between. Saved searches
 * fill the fields from the database, and edits to the chosen one are written back when the window
 * closes or is destroyed.
 */
#include "texttools/wFindReplace.h"

#include "store/Dictionary.h"
#include "store/SnippetsDatabase.h"
#include "texttools/SnippetTextEdit.h"
#include "texttools/TextCommands.h"
#include "texttools/TextWorkers.h"
#include "texttools/wTextReplace.h"
#include "ui/LanguageColorizer.h"
#include "ui/PreviewWindowSupport.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"
#include "ui/pSearchMenu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace {
// Restoring and storing the window's frame must use the same key.
const QString frameKey = QStringLiteral("findreplace");

// The two command rows of the saved-search menu, told apart from saved searches by this role.
constexpr int commandRole = Qt::UserRole + 1;
// Values start at 1 because a row without this role reads as 0, which marks it as a saved search.
enum MenuCommand { AddSearch = 1, DeleteSearch = 2 };

// Colours a pattern character by character with the regular-expression colouring definition.
class PatternHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Each character is parsed together with the one before it. The first character of a later
    // line gets a line feed as its predecessor, since a block's text does not include its line
    // end.
    void highlightBlock(const QString& text) override {
        ProgramServices* program = ProgramServices::instance();
        const LanguageColorizer* colorizer = program ? program->regExColorizer() : nullptr;
        if (!colorizer)
            return;
        QString previous = currentBlock().position() > 0 ? QStringLiteral("\n") : QString();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QString word(text.at(i));
            quint32 rgb = 0x000000;
            colorizer->parse(word, previous, rgb);
            // Colour 0 sets no format, leaving the character in the widget's own text colour.
            if (rgb != 0)
                setFormat(int(i), 1, QColor::fromRgb(QRgb(rgb)));
            previous = word;
        }
    }
};

QPlainTextEdit* textArea(QWidget* parent) {
    auto* area = new QPlainTextEdit(parent);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control instead of being typed into the field.
    area->setTabChangesFocus(true);
    return area;
}

QLabel* smallLabel(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    return label;
}
} // namespace

wFindReplace::wFindReplace(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Closing deletes the window, which clears the caller's QPointer, so searchAndReplace then
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Search and Replace"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(494, 239);

    Label3 = smallLabel(QStringLiteral("Saved Search:"), this);
    Label3->setGeometry(20, 21, 87, 20);
    pSearch = new pSearchMenu(this);
    pSearch->setGeometry(119, 21, 237, 20);
    bFind = new QPushButton(QStringLiteral("Find"), this);
    bFind->setGeometry(368, 21, 106, 20);
    bFind->setDefault(true);
    Label1 = smallLabel(QStringLiteral("Find:"), this, Qt::AlignRight | Qt::AlignTop);
    Label1->setGeometry(20, 52, 87, 20);
    tFind = textArea(this);
    tFind->setGeometry(119, 52, 237, 56);
    cCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), this);
    cCaseSensitive->setGeometry(119, 120, 128, 20);
    cRegEx = new QCheckBox(QStringLiteral("RegEx"), this);
    // At least 59 wide, more where the style needs it for the caption.
    cRegEx->setGeometry(297, 120, std::max(59, cRegEx->sizeHint().width()), 20);
    Label2 = smallLabel(QStringLiteral("Replace:"), this, Qt::AlignRight | Qt::AlignTop);
    Label2->setGeometry(20, 148, 87, 20);
    tReplace = textArea(this);
    tReplace->setGeometry(119, 148, 237, 71);
    bReplace = new QPushButton(QStringLiteral("Replace"), this);
    bReplace->setGeometry(368, 147, 106, 20);
    bReplace->setEnabled(false);
    bReplaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    bReplaceAll->setGeometry(368, 179, 106, 20);
    bReplaceAll->setEnabled(false);

    // Each call puts its second control right after its first, so the calls must stay in chain
    // order.
    setTabOrder(tFind, tReplace);
    setTabOrder(tReplace, bFind);
    setTabOrder(bFind, bReplace);
    setTabOrder(bReplace, bReplaceAll);
    setTabOrder(bReplaceAll, cCaseSensitive);
    setTabOrder(cCaseSensitive, pSearch);
    setTabOrder(pSearch, cRegEx);

    connect(tFind, &QPlainTextEdit::textChanged, this, &wFindReplace::tFind_TextChange);
    connect(bFind, &QPushButton::clicked, this, &wFindReplace::doSearch);
    connect(bReplace, &QPushButton::clicked, this, &wFindReplace::doReplace);
    connect(bReplaceAll, &QPushButton::clicked, this, &wFindReplace::doReplaceAll);
    connect(cCaseSensitive, &QCheckBox::toggled, this, &wFindReplace::cCaseSensitive_Action);
    connect(cRegEx, &QCheckBox::toggled, this, &wFindReplace::cRegEx_Action);
    connect(pSearch, &pSearchMenu::reloadRequested, this, &wFindReplace::pSearch_reloadEntries);
    // Activation, not a change of index: choosing the row already shown counts too.
    connect(pSearch, &QComboBox::activated, this, &wFindReplace::pSearch_Change);
    pSearch->reloadEntries();
}

// The child controls still exist here, as QWidget's destructor deletes them later, so the fields
// can still be read.
wFindReplace::~wFindReplace() {
    // A window that goes with its parent gets no close event; its chosen search is kept all the same.
    saveChosenSearch();
}

// Shows the window held by windowSearch, creating it if there is none. Only a new window is given
// its editor; an existing one keeps its own and just gets the selection as its Find text.
wFindReplace* wFindReplace::searchAndReplace(QPointer<wFindReplace>& windowSearch, QPlainTextEdit* source) {
    if (!windowSearch) {
        windowSearch = new wFindReplace(source ? source->window() : nullptr);
        windowSearch->source = source;
    }
    windowSearch->show();
    windowSearch->raise();
    windowSearch->activateWindow();
    windowSearch->tFind->setPlainText(source ? TextCommands::selectedText(source) : QString());
    return windowSearch;
}

// With no compiled search, Replace and Replace All return at once, even if their buttons are still
// enabled.
void wFindReplace::dropSearch() {
    m_search.reset();
    m_matchSelected = false;
}

void wFindReplace::tFind_TextChange() {
    // Colouring reaches here too; only a change of the text itself counts.
    const QString text = tFind->toPlainText();
    if (text == m_findText)
        return;
    m_findText = text;
    dropSearch();
    bReplace->setEnabled(false);
    bReplaceAll->setEnabled(false);
}

// The case option is built into the compiled search, so that search cannot be kept.
void wFindReplace::cCaseSensitive_Action() {
    dropSearch();
    caseSensitive = cCaseSensitive->isChecked();
}

// Switching changes how the Find text is compiled, literally or as a pattern, and whether it is
// coloured. Deleting the highlighter also removes its colours from the field.
void wFindReplace::cRegEx_Action() {
    dropSearch();
    const qsizetype caret = tFind->textCursor().selectionStart();
    if (cRegEx->isChecked()) {
        if (!m_highlighter) {
            m_highlighter = new PatternHighlighter(tFind->document());
            m_highlighter->rehighlight();
        }
    } else {
        delete m_highlighter;
        m_highlighter = nullptr;
    }
    QTextCursor cursor = tFind->textCursor();
    // Collapses any selection to a caret at its start.
    cursor.setPosition(int(caret));
    tFind->setTextCursor(cursor);
}

void wFindReplace::doSearch() {
    if (!source)
        return;
    const QString text = TextCommands::editorText(source);
    if (!m_search) {
        lastposition = -1;
        RegExOptions options;
        options.caseSensitive = caseSensitive;
        // An empty match would select nothing and leave m_next where it was, so Find would never
        // move on.
        options.matchEmpty = false;
        const QString findText = tFind->toPlainText();
        RegEx search(cRegEx->isChecked() ? findText : QRegularExpression::escape(findText), options);
        if (!search.isValid()) {
            UserMessage::show(QStringLiteral("Search Error\n\nThe pattern is not valid: ") + search.errorString() +
                                  QStringLiteral("."),
                              this);
            // m_search stays empty, so the next Find compiles the field again.
            return;
        }
        m_search = std::move(search);
        m_next = 0;
    }
    // The text may have become shorter since the last match, so the start is held to its end.
    RegExMatch match = m_search->match(text, std::min(m_next, text.size()));
    // Wraps to the top only after an earlier match of this search. In "a b a", finding "a" selects
    // 0, then 4; the third search starts at 5, finds nothing and wraps to 0. A first search
    // already began at 0, so repeating it would be pointless.
    if (match.status() == RegExMatch::Status::NoMatch && lastposition != -1)
        match = m_search->match(text, 0);
    if (match.failed()) {
        UserMessage::show(QStringLiteral("Search Error\n\nThe pattern is too complex to search this text."), this);
        return;
    }
    if (!match.hasMatch())
        return;
    bReplace->setEnabled(true);
    bReplaceAll->setEnabled(true);
    updateSelectedText(match.start(), match.length());
    m_next = match.end();
}

// Positions in editorText serve directly as document positions, because each line end counts as
// one character in both.
void wFindReplace::updateSelectedText(qsizetype start, qsizetype length) {
    QTextCursor cursor(source->document());
    cursor.setPosition(int(start));
    cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
    source->setTextCursor(cursor);
    // The vertical scroll bar counts lines, so this brings the line holding the match's end to the
    // top where the range allows.
    source->verticalScrollBar()->setValue(cursor.block().firstLineNumber());
    lastposition = start;
    m_matchSelected = true;
}

void wFindReplace::doReplace() {
    if (!m_search || !source || !m_matchSelected || lastposition < 0)
        return;
    // Only the match that Find selected, if the text still holds it there.
    const RegExMatch match = m_search->match(TextCommands::editorText(source), lastposition, RegEx::Anchoring::AtStart);
    if (!match.hasMatch())
        return;
    // The Replace text stands for itself here: no sub-expression is read from it.
    const QString replacement = tReplace->toPlainText();
    // Asked before the document is touched, so a refusal leaves both the text and the selected
    // match as they were.
    if (!SnippetTextEdit::admits(source, match.start(), match.end(), replacement,
                                 QStringLiteral("Nothing was replaced."), this))
        return;
    QTextCursor cursor(source->document());
    cursor.setPosition(int(match.start()));
    cursor.setPosition(int(match.end()), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(replacement);
    cursor.endEditBlock();
    source->setTextCursor(cursor);
    // The next Find starts after the inserted text: replacing "a" at 0 by "aa" continues at 2, so
    // the replacement is not itself matched.
    m_next = match.start() + replacement.size();
    // A second Replace does nothing until Find selects another match.
    m_matchSelected = false;
}

void wFindReplace::doReplaceAll() {
    if (!m_search || !source)
        return;
    const QString text = TextCommands::editorText(source);
    // Taken from the compiled search, so it is already escaped when RegEx was off.
    const QString pattern = m_search->searchPattern();
    const QString replacement = tReplace->toPlainText();
    const bool sensitive = m_search->options().caseSensitive;
    // The work gets copies of everything it needs, because it runs on another thread, where
    // widgets must not be touched. Unlike Replace, replaceAll expands "$" and a digit in the
    // replacement.
    TextCommands::runTextCommand(source, source->window(), QStringLiteral("Replace All"),
                                 QStringLiteral("Replacing all matched text instances."),
                                 [text, pattern, replacement, sensitive](const CancelToken& cancel) {
                                     return TextWorkers::replaceAll(text, pattern, replacement, sensitive, cancel);
                                 });
}

wFindReplace::Fields wFindReplace::fields() const {
    return {tFind->toPlainText(), tReplace->toPlainText(), cCaseSensitive->isChecked()};
}

// Lists the saved searches with their row IDs as data, then a separator and the two commands.
// Without a database only the commands are listed. Signals stay blocked while the rows change.
void wFindReplace::pSearch_reloadEntries() {
    QSignalBlocker quiet(pSearch);
    pSearch->clear();
    if (SnippetsDatabase* database = ProgramServices::library()) {
        for (const auto& [title, rowID] : database->getAllSearchs())
            pSearch->addItem(title, rowID);
    }
    pSearch->insertSeparator(pSearch->count());
    pSearch->addItem(QStringLiteral("Add Search…"));
    pSearch->setItemData(pSearch->count() - 1, AddSearch, commandRole);
    pSearch->addItem(QStringLiteral("Delete Search"));
    pSearch->setItemData(pSearch->count() - 1, DeleteSearch, commandRole);
    // A combo box selects the first row added to it; this leaves none chosen.
    pSearch->setCurrentIndex(-1);
}

void wFindReplace::pSearch_Change(int row) {
    if (row < 0)
        return;
    SnippetsDatabase* database = ProgramServices::library();
    const int command = pSearch->itemData(row, commandRole).toInt();
    if (command == AddSearch) {
        addSearch();
        return;
    }
    if (command == DeleteSearch) {
        // Deletes the search last chosen from the menu, since the current row is now the command
        // itself.
        if (database && !pSearch->lastID.isEmpty())
            database->deleteSearchForID(pSearch->lastID);
        pSearch->reloadEntries();
        return;
    }
    const QString rowID = pSearch->itemData(row).toString();
    if (!database || rowID.isEmpty())
        return;
    const Dictionary record = database->getSearchForID(rowID);
    tFind->setPlainText(record.value(QStringLiteral("search")).toString());
    tReplace->setPlainText(record.value(QStringLiteral("replace")).toString());
    cCaseSensitive->setChecked(record.value(QStringLiteral("casesensitive")).toBool());
    cRegEx->setChecked(record.value(QStringLiteral("grep")).toBool());
    pSearch->lastID = rowID;
    // Read back from the controls rather than the record, so saveChosenSearch later compares like
    // with like and sees only real edits.
    m_chosen = fields();
}

void wFindReplace::addSearch() {
    const std::optional<QString> title =
        wTextReplace::ask(this, QStringLiteral("Search label:"), QStringLiteral("New search"));
    // Without a title nothing is stored and the menu stays as it is.
    if (!title)
        return;
    if (SnippetsDatabase* database = ProgramServices::library()) {
        database->addSearch(Dictionary{{QStringLiteral("title"), *title},
                                       {QStringLiteral("search"), tFind->toPlainText()},
                                       {QStringLiteral("replace"), tReplace->toPlainText()},
                                       {QStringLiteral("caseSensitive"), cCaseSensitive->isChecked()},
                                       {QStringLiteral("grep"), cRegEx->isChecked()}});
    }
    pSearch->reloadEntries();
}

void wFindReplace::saveChosenSearch() {
    SnippetsDatabase* database = ProgramServices::library();
    if (!database || pSearch->lastID.isEmpty())
        return;
    const Fields now = fields();
    // Unchanged fields write nothing, and an emptied Find text never wipes a stored one.
    if (now == m_chosen || (now.search.isEmpty() && !m_chosen.search.isEmpty()))
        return;
    database->updateSearchWithID(now.search, now.replace, now.caseSensitive, pSearch->lastID);
    // On closing, this runs from closeEvent and again from the destructor; the second call finds
    // nothing changed and writes nothing.
    m_chosen = now;
}

void wFindReplace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is restored on the first show only; later shows keep the window where it is.
    if (opened)
        return;
    PreviewWindowSupport::restoreFrame(this, frameKey);
    // Set after the restore, so that moves and resizes made by restoring are not stored as the
    // user's own.
    opened = true;
    PreviewWindowSupport::storeFrameOnceShown(this, frameKey);
}

void wFindReplace::closeEvent(QCloseEvent* event) {
    saveChosenSearch();
    QWidget::closeEvent(event);
}

void wFindReplace::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updatePreference();
}

void wFindReplace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePreference();
}

void wFindReplace::updatePreference() {
    // Move and resize events can arrive before the first show; storing those would overwrite the
    // saved frame before it is restored.
    if (opened)
        PreviewWindowSupport::storeFrame(this, frameKey);
}
