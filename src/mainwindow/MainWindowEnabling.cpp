/*
 * Turns a snapshot of the window's state into a list of item names, each with an enabled flag.
 * Three name tables share one condition each, and three single items follow with their own.
 * Nothing is applied here; the caller gets the list.
 */
#include "mainwindow/MainWindowEnabling.h"

namespace {

// Commands on the selected snippet; a submenu is named by its own item.
constexpr const char* needsSelectedRow[] = {
    "FileDeleteSnippet",
    "FileDuplicate",
    "FileExportSelectedAs…",
    "ExportHTML",
    "SnippetEditTitle",
    "SnippetSendEmail",
    "EditIncrementSize",
    "EditReduceSize",
};

// Commands that edit the text in the editor.
constexpr const char* needsShownText[] = {
    "TextRepeatLastLine",
    "RepeatLineWithSubstitution",
    "TextTrimLines",
    "TextLowercase",
    "TextUppercase",
    "TextCapitalizeWords",
    "TextCapitalizeSentences",
    "TextPrefixSuffi",
    "TextShiftRight",
    "TextShiftLeft",
    "TextSortLine",
    "TextEchangeCharacters",
    "TextAddRemoveLineNumbers…",
    "TextDeleteDuplicatedLines",
    "TextStraightenQuotes",
    "TextAddEndofLine",
    "TextDeleteTags",
    "EditExpand",
};

constexpr const char* needsSelectedText[] = {
    "SnippetSearchwithSelection",
    "TextTrimSelection",
    "EditNewExpansionfromSelection…",
    "FileNewSnippetfromSelection",
};

} // namespace

QList<std::pair<QString, bool>> mainWindowEnabling(const MainWindowState& state) {
    QList<std::pair<QString, bool>> items;
    // Some names contain "…", which is not ASCII, hence the UTF-8 conversion.
    for (const char* name : needsSelectedRow)
        items.append({QString::fromUtf8(name), state.rowSelected});
    // textShown starts out true, so it cannot decide alone: with no row selected these items must
    // still be off.
    for (const char* name : needsShownText)
        items.append({QString::fromUtf8(name), state.rowSelected && state.textShown});
    // Only the editor's selection counts here; the selected row is not consulted.
    for (const char* name : needsSelectedText)
        items.append({QString::fromUtf8(name), state.textSelected});
    items.append({QStringLiteral("FileSave"), state.changed});
    items.append({QStringLiteral("FileExportAllAs"), state.listHasRows});
    items.append({QStringLiteral("SnippetFIndNext"), state.findNextState});
    return items;
}
