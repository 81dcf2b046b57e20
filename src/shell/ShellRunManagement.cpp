/*
 * Turns stored run text into what a window needs and edited text back into a stored run, keeping
 * no state of its own. A failed lookup gives no value, while a stored run without commands gives
 * an empty text, so callers can tell the two apart. The store is used only during a call.
 */
#include "shell/ShellRunManagement.h"

#include "store/SnippetsDatabase.h"

ShellRunManagement::ToolbarAction ShellRunManagement::actionForCaption(const QString& caption) {
    static const struct {
        QLatin1StringView caption;
        ToolbarAction action;
    } actions[] = {{QLatin1StringView("add"), ToolbarAction::Add},
                   {QLatin1StringView("delete"), ToolbarAction::Delete},
                   {QLatin1StringView("run"), ToolbarAction::Run},
                   {QLatin1StringView("edit"), ToolbarAction::Edit}};
    for (const auto& a : actions) {
        if (caption.compare(a.caption, Qt::CaseInsensitive) == 0)
            return a.action;
    }
    // A caption outside the table ends here, such as the "Untitled" of a toolbar gap.
    return ToolbarAction::None;
}

std::optional<QString> ShellRunManagement::storedRun(SnippetsDatabase& store, const QString& shellRunID) {
    if (shellRunID.isEmpty())
        return std::nullopt;
    const auto stored = store.getShellRunWithID(shellRunID);
    if (!stored)
        return std::nullopt;
    return stored->second;
}

// For "ls##_VALUE_##1##_ITEM_##pwd##_VALUE_##0" the result is just "ls", because the entry for pwd
// is disabled.
QStringList ShellRunManagement::historyCommands(const QString& encodedRun) {
    QStringList commands;
    for (const ShellRunEntry& entry : ShellRunFormat::decode(encodedRun)) {
        if (entry.enabled)
            commands.append(entry.command);
    }
    return commands;
}

QList<ShellRunEntry> ShellRunManagement::editorEntries(const QString& encodedRun, const QStringList& historyCommands) {
    if (!encodedRun.isEmpty())
        return ShellRunFormat::decode(encodedRun);
    QList<ShellRunEntry> entries;
    for (const QString& command : historyCommands)
        entries.append({command, true});
    return entries;
}

// The id is checked at saving time, since the run may have been deleted while its editor was open.
bool ShellRunManagement::storeEditedShellRun(SnippetsDatabase& store, const QString& shellRunID, const QString& name,
                                             const QString& encodedRun) {
    if (store.shellRunIDStillValid(shellRunID))
        return store.updateShellRunWithID(encodedRun, shellRunID, name);
    return store.newShellRun(name, encodedRun);
}
