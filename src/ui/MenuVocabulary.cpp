/*
 * Holds the menu bar as a fixed table and turns written shortcuts into Qt's key-sequence text.
 * entries() converts the rows to Entry values once, in table order, and hands out that same list
 * from then on. Shortcuts stay in the list as written, and translateShortcut() is the step that
 * makes them usable by Qt. isWindowShortcut() judges the translated text, so both functions must
 * agree on how key names are spelled.
 */
#include "ui/MenuVocabulary.h"

#include <QStringList>

namespace MenuVocabulary {

namespace {

// Plain character pointers let the whole table be a compile-time constant; the conversion to
// QString waits until entries() is first called.
struct Row {
    // Empty for a top-level menu, otherwise the name of a row further up. Keep a menu's own row
    // above the rows it holds, as SnippetText stands before TextSortLine, so that a menu built in
    // order exists before its items arrive.
    const char* parent;
    // Handlers are bound to this text, so renaming a row cuts it off from its handler, while
    // changing the caption does not. The prefix doesn't tell the menu: EditSearch sits in
    // SnippetMenu.
    const char* name;
    // A lone "-" makes the row a separator, which still carries a name of its own.
    const char* caption;
    const char* shortcut;
    // Flag bits from the header, combined with "|" where a row needs several; 0 is an ordinary
    // visible item.
    int flags;
};

// Names and captions with "…" hold U+2026; "Export All As..." holds three full stops.
constexpr Row rows[] = {
    {"", "FileMenu", "&File", "", 0},
    {"FileMenu", "FileNewSnippet", "New Snippet", "Cmd+N", 0},
    {"FileMenu", "FileNewSnippetfromSelection", "New Snippet From Selection", "Cmd+Shift+N", 0},
    {"FileMenu", "UntitledSeparator13", "-", "", 0},
    {"FileMenu", "FileNewSnippetfromFile…", "New Snippet from File…", "Cmd+I", 0},
    {"FileMenu", "FileNewSnippetfromShell…", "New Snippet from Shell…", "Cmd+Option+S", 0},
    {"FileMenu", "FileNewSnippetfromURL…", "New Snippet from URL…", "Cmd+Option+U", 0},
    {"FileMenu", "UntitledSeparator30", "-", "", 0},
    {"FileMenu", "FileDuplicate", "Duplicate", "Cmd+Shift+D", 0},
    {"FileMenu", "UntitledSeparator0", "-", "", 0},
    {"FileMenu", "FileQuit", "&Quit", "Cmd+Q", QuitItem},
    {"FileMenu", "FileDeleteSnippet", "Delete Snippet", "Cmd+backspace", ControlKey},
    {"FileMenu", "UntitledSeparator7", "-", "", 0},
    {"FileMenu", "FileExportSelectedAs…", "Export Selected As…", "", Submenu},
    {"FileExportSelectedAs…", "ExportHTML", "HTML", "", 0},
    {"FileExportSelectedAs…", "ExportSelectedAs…PDF", "PDF", "", 0},
    {"FileExportSelectedAs…", "ExportSelectedAs…RTF", "RTF", "", 0},
    {"FileExportSelectedAs…", "ExportSelectedAs…Text", "Text", "", 0},
    {"FileExportSelectedAs…", "ExportSelectedAs…Word", "Word", "", 0},
    {"FileMenu", "FileExportAllAs", "Export All As...", "", Submenu},
    {"FileExportAllAs", "ExportAllJSON", "JSON", "", 0},
    {"FileExportAllAs", "ExportAllAsText", "Text", "", 0},
    {"FileMenu", "UntitledSeparator1", "-", "", 0},
    {"FileMenu", "FileSave", "Save", "Cmd+S", 0},
    {"FileMenu", "FileBackup…", "Backup…", "Cmd+Shift+S", 0},
    {"FileMenu", "UntitledSeparator14", "-", "", 0},
    {"FileMenu", "FileEncrypt", "Encrypt", "", 0},
    {"FileMenu", "FileDecrypt", "Decrypt", "", 0},
    {"FileMenu", "UntitledSeparator15", "-", "", 0},
    {"FileMenu", "FileCloseWindow", "Close Window", "Cmd+W", 0},
    {"FileMenu", "UntitledSeparator19", "-", "", 0},
    {"FileMenu", "FileLock", "Lock", "Cmd+Shift+L", 0},
    {"FileMenu", "FileAboutVerbatix", "About Verbatix", "", AboutItem},
    {"FileMenu", "FilePreferences", "Preferences", "Cmd+,", SettingsItem},

    {"", "EditMenu", "&Edit", "", 0},
    {"EditMenu", "EditFont", "Font", "", Hidden},
    {"EditMenu", "EditIncrementSize", "Increment Size", "Cmd++", 0},
    {"EditMenu", "EditReduceSize", "Reduce Size", "Cmd+-", 0},
    {"EditMenu", "EditColor", "Color", "", Hidden},
    {"EditMenu", "UntitledSeparator", "-", "", 0},
    {"EditMenu", "EditUndo", "&Undo", "Cmd+Z", 0},
    {"EditMenu", "EditSeparator1", "-", "", 0},
    {"EditMenu", "EditCut", "Cu&t", "Cmd+X", 0},
    {"EditMenu", "EditCopy", "&Copy", "Cmd+C", 0},
    {"EditMenu", "EditPaste", "&Paste", "Cmd+V", 0},
    {"EditMenu", "EditPasteasPlainText", "Paste as Plain Text", "Cmd+Shift+V", Hidden},
    {"EditMenu", "EditClear", "&Delete", "backspace", 0},
    {"EditMenu", "UntitledSeparator2", "-", "", Hidden},
    {"EditMenu", "EditBold", "Bold", "Cmd+B", Hidden},
    {"EditMenu", "EditItalic", "Italic", "Cmd+I", Hidden},
    {"EditMenu", "EditUnderline", "Underline", "Cmd+U", Hidden},
    {"EditMenu", "UntitledSeparator28", "-", "", 0},
    {"EditMenu", "EditExpand", "Expand", "", Submenu},
    {"EditMenu", "EditNewExpansionfromSelection…", "New Expansion from Selection…", "", 0},
    {"EditMenu", "UntitledSeparator29", "-", "", 0},
    {"EditMenu", "EditSelectAll", "Select &All", "Cmd+A", 0},

    {"", "SnippetMenu", "Snippet", "", 0},
    {"SnippetMenu", "SnippetEditTitle", "Edit Title", "Return", 0},
    {"SnippetMenu", "UntitledSeparator4", "-", "", 0},
    {"SnippetMenu", "SnippetText", "Text", "", Submenu},
    {"SnippetText", "TextAddRemoveLineNumbers…", "Add/Remove Line Numbers…", "", 0},
    {"SnippetText", "UntitledSeparator26", "-", "", 0},
    {"SnippetText", "TextAddEndofLine", "Add End of Line", "", 0},
    {"SnippetText", "TextRemoveEndofLine", "Remove End of Line", "", 0},
    {"SnippetText", "TextConcatLines", "Concatenate Lines with…", "", 0},
    {"SnippetText", "UntitledSeparator25", "-", "", 0},
    {"SnippetText", "TextCapitalizeWords", "Capitalize Words", "", 0},
    {"SnippetText", "TextCapitalizeSentences", "Capitalize Sentences", "", 0},
    {"SnippetText", "UntitledSeparator27", "-", "", 0},
    {"SnippetText", "TextDeleteTags", "Delete Tags", "", 0},
    {"SnippetText", "UntitledSeparator24", "-", "", 0},
    {"SnippetText", "TextEchangeCharacters", "Exchange Characters", "", 0},
    {"SnippetText", "UntitledSeparator11", "-", "", 0},
    {"SnippetText", "TextLowercase", "Lowercase", "", 0},
    {"SnippetText", "TextUppercase", "Uppercase", "", 0},
    {"SnippetText", "UntitledSeparator12", "-", "", 0},
    {"SnippetText", "TextPrefixSuffi", "Prefix / Suffix…", "", 0},
    {"SnippetText", "UntitledSeparator20", "-", "", 0},
    {"SnippetText", "SnippetConverttoText", "Remove Styles", "", Hidden},
    {"SnippetText", "TextConverttoPlainText", "Convert to Plain Text", "", Hidden},
    {"SnippetText", "UntitledSeparator10", "-", "", 0},
    {"SnippetText", "TextDeleteDuplicatedLines", "Delete Duplicated Lines", "", 0},
    {"SnippetText", "TextRepeatLastLine", "Repeat Last Line", "Cmd+R", 0},
    {"SnippetText", "RepeatLineWithSubstitution", "Repeat Last Line with Substitution", "Cmd+Shift+R", 0},
    {"SnippetText", "UntitledSeparator9", "-", "", 0},
    {"SnippetText", "TextShiftRight", "Shift Right", "", 0},
    {"SnippetText", "TextShiftLeft", "Shift Left", "", 0},
    {"SnippetText", "UntitledSeparator22", "-", "", 0},
    {"SnippetText", "TextSortLine", "Sort Lines", "", 0},
    {"SnippetText", "TextStraightenQuotes", "Straighten Quotes", "", 0},
    {"SnippetText", "UntitledSeparator23", "-", "", 0},
    {"SnippetText", "TextTrimLines", "Trim Lines", "", 0},
    {"SnippetText", "TextTrimSelection", "Trim Selection", "Cmd+T", 0},
    {"SnippetMenu", "UntitledSeparator6", "-", "", 0},
    {"SnippetMenu", "EditSearch", "Find", "Cmd+F", 0},
    {"SnippetMenu", "SnippetSearchwithSelection", "Find Selected Text", "Cmd+Shift+F", 0},
    {"SnippetMenu", "SnippetFIndNext", "FInd Next", "Cmd+G", 0},
    {"SnippetMenu", "UntitledSeparator18", "-", "", 0},
    {"SnippetMenu", "SnippetFindandReplace", "Search and Replace", "Cmd+Option+F", 0},
    {"SnippetMenu", "UntitledSeparator3", "-", "", 0},
    {"SnippetMenu", "SnippetViewAll", "View All", "Cmd+Option+A", 0},
    {"SnippetMenu", "UntitledSeparator16", "-", "", 0},
    {"SnippetMenu", "SnippetSendEmail", "Send Email", "", 0},

    {"", "ViewMenu", "View", "", 0},
    {"ViewMenu", "ViewEditionMode", "Edition Mode", "Cmd+Shift+E", 0},
    {"ViewMenu", "ViewPreviewMode", "Preview Mode", "Cmd+Shift+P", 0},
    {"ViewMenu", "UntitledSeparator31", "-", "", 0},
    {"ViewMenu", "ViewHideToolbar", "Hide Toolbar", "Cmd+Shift+B", 0},
    {"ViewMenu", "ViewShowFilter", "Show Filter", "Cmd+L", 0},
    {"ViewMenu", "UntitledSeparator17", "-", "", 0},
    {"ViewMenu", "ViewTags", "Hide Tags", "Cmd+Shift+T", 0},
    {"ViewMenu", "ViewTagEditor", "Tag Editor", "", 0},
    {"ViewMenu", "UntitledSeparator8", "-", "", 0},
    {"ViewMenu", "ViewTextExpansionEditor", "Text Expander Editor", "Cmd+Option+E", 0},

    {"", "WindowMenu", "Window", "", 0},
    {"WindowMenu", "WindowMainWindow", "Main Window", "", 0},
    {"WindowMenu", "UntitledSeparator5", "-", "", 0},
    {"WindowMenu", "WindowHTMLPreview", "HTML Preview", "Cmd+Option+P", 0},

    {"", "HelpMenu", "Help", "", 0},
    {"HelpMenu", "HelpNewInThisRelease", "New In This Release", "", 0},
    {"HelpMenu", "HelpVerbatixontheWeb", "Verbatix on the Web", "", 0},
    {"HelpMenu", "HelpVerbatixFeedback", "Verbatix Feedback", "", 0},
    {"HelpMenu", "UntitledSeparator32", "-", "", 0},
    {"HelpMenu", "markdown", "Markdown Cheatsheet", "", Indexed},
};

// One modifier as the table writes it, beside the word that Qt's portable text uses for it.
struct Modifier {
    const char* word;
    const char* portable;
};
// Qt's portable "Ctrl" means the Command key on macOS, which leaves "Meta" for the Control key
// there. No word with its "+" begins another one, so the order of the pairs doesn't affect the
// result.
constexpr Modifier modifiers[] = {{"Cmd", "Ctrl"}, {"Option", "Alt"}, {"Control", "Meta"}, {"Shift", "Shift"}};

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep
// references to it and its entries. As a static local it is built only once, even if two threads
// ask together.
const QList<Entry>& entries() {
    static const QList<Entry> list = [] {
        QList<Entry> built;
        for (const Row& row : rows) {
            // The source text is UTF-8, where "…" takes three bytes. Reading it as Latin-1 would
            // give three wrong characters, and a lookup of a name such as "FileBackup…" would
            // miss.
            built.append({QString::fromUtf8(row.parent), QString::fromUtf8(row.name), QString::fromUtf8(row.caption),
                          QString::fromUtf8(row.shortcut), row.flags});
        }
        return built;
    }();
    return list;
}

// Takes modifiers off the front one at a time and treats what remains as the key. "Cmd+Shift+N"
// gives Ctrl with "Shift+N" left, then Shift with "N" left, and is joined to "Ctrl+Shift+N".
// Modifiers keep the order in which they were written.
QString translateShortcut(const QString& shortcut) {
    QStringList parts;
    QString rest = shortcut;
    // Each pass removes one modifier at most, and the first pass that finds none ends the loop. It
    // must end, because every removal shortens the rest.
    for (bool consumed = true; consumed;) {
        consumed = false;
        for (const Modifier& modifier : modifiers) {
            // The "+" belongs to the prefix, so a key whose name merely starts with a modifier
            // word is left whole. The match respects letter case: "cmd+N" would pass through
            // untranslated.
            const QString prefix = QLatin1String(modifier.word) + QLatin1Char('+');
            // The key itself may be "+", so a modifier needs something after its "+".
            if (rest.startsWith(prefix) && rest.size() > prefix.size()) {
                // "Cmd++" has five characters against the prefix's four, so Ctrl is taken and "+"
                // remains as the key, giving "Ctrl++". A bare "Cmd+" equals its prefix in length
                // and is kept whole.
                parts << QLatin1String(modifier.portable);
                rest = rest.mid(prefix.size());
                consumed = true;
                // The scan starts over from the first pair after each hit, which is why modifiers
                // may come in any order.
                break;
            }
        }
    }
    // Only an empty shortcut gets here, since a modifier is removed only when something follows
    // it. The empty result stands for no shortcut.
    if (rest.isEmpty())
        return {};
    // The table writes "backspace" in lower case. These two keys are brought to one spelling
    // because isWindowShortcut() compares against exactly that; other keys, such as ",", pass
    // unchanged.
    if (rest.compare(QLatin1String("backspace"), Qt::CaseInsensitive) == 0)
        rest = QStringLiteral("Backspace");
    else if (rest.compare(QLatin1String("return"), Qt::CaseInsensitive) == 0)
        rest = QStringLiteral("Return");
    // The key goes last, after its modifiers; without modifiers the join yields the key alone, as
    // in "Return".
    parts << rest;
    return parts.join(QLatin1Char('+'));
}

// Only the bare keys are refused. "backspace" becomes "Backspace" and answers false, but
// "Cmd+backspace" becomes "Ctrl+Backspace" and answers true. FileDeleteSnippet is therefore kept
// from being window-wide by its ControlKey flag, which callers must test separately.
bool isWindowShortcut(const QString& shortcut) {
    const QString portable = translateShortcut(shortcut);
    return !portable.isEmpty() && portable != QLatin1String("Return") && portable != QLatin1String("Backspace");
}

} // namespace MenuVocabulary
