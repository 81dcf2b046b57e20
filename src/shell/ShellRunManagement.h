#pragma once

#include "shell/ShellRunFormat.h"

#include <QStringList>
#include <optional>

class SnippetsDatabase;

// The rules behind a shell window's Shell Run pop-up, toolbar and editor that need no window.
class ShellRunManagement {
public:
    enum class ToolbarAction { None, Add, Delete, Run, Edit };

    // The button a toolbar caption stands for, letter case ignored.
    static ToolbarAction actionForCaption(const QString& caption);

    // The encoded run of a Shell Run, or nothing when the id is empty or names no stored Shell Run.
    static std::optional<QString> storedRun(SnippetsDatabase& store, const QString& shellRunID);

    // The History menu's commands for an encoded run: the enabled entries, in order.
    static QStringList historyCommands(const QString& encodedRun);

    // The editor's rows: the run's entries, or for a run without entries one enabled row per History command.
    static QList<ShellRunEntry> editorEntries(const QString& encodedRun, const QStringList& historyCommands);

    // Stores an edited Shell Run under its id, or anew when it has left the store meanwhile.
    static bool storeEditedShellRun(SnippetsDatabase& store, const QString& shellRunID, const QString& name,
                                    const QString& encodedRun);
};
