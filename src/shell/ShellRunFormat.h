#pragma once

#include <QList>
#include <QString>

// One command of a Shell Run, in playing order.
struct ShellRunEntry {
    // As typed: a shell command line, a directive or an expansion shortcut; may be empty, never trimmed.
    QString command;
    // Listed in the History menu. Playback sends disabled entries too.
    bool enabled = true;

    friend bool operator==(const ShellRunEntry&, const ShellRunEntry&) = default;
};

// The one text a Shell Run's commands travel as: each entry is its command, "##_VALUE_##" and "1" or "0";
// entries are joined by "##_ITEM_##". There is no escape, so a command holding a separator cannot be stored.
class ShellRunFormat {
public:
    static constexpr QLatin1StringView itemSeparator{"##_ITEM_##"};
    static constexpr QLatin1StringView valueSeparator{"##_VALUE_##"};

    // No entries give the empty text.
    static QString encode(const QList<ShellRunEntry>& entries);
    // An entry without a value separator is all command and disabled; only the flag "1" enables.
    static QList<ShellRunEntry> decode(const QString& run);

    // False for a command that would not come back as written: one holding a separator, or ending in the
    // first part of one.
    static bool canStore(const QString& command);
    // The index of the first entry that cannot be stored, or -1.
    static qsizetype firstUnstorableEntry(const QList<ShellRunEntry>& entries);
};
