#include "mainwindow/MainWindowEnabling.h"

namespace {

// Commands on the snippet in the editor; a submenu is named by its own item.
constexpr const char* needsSelectedRow[] = {
    "FileDeleteSnippet",
    "FileDuplicate",
    "FileExportSelectedAs…",
    "ExportHTML",
    "SnippetEditTitle",
    "SnippetSendEmail",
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
    "EditIncrementSize",
    "EditReduceSize",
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
    for (const char* name : needsSelectedRow)
        items.append({QString::fromUtf8(name), state.rowSelected});
    for (const char* name : needsSelectedText)
        items.append({QString::fromUtf8(name), state.textSelected});
    items.append({QStringLiteral("FileSave"), state.changed});
    items.append({QStringLiteral("FileExportAllAs"), state.listHasRows});
    items.append({QStringLiteral("SnippetFIndNext"), state.findNextState});
    return items;
}
