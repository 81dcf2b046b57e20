#include "shell/ShellRunFormat.h"

#include <QStringList>

QString ShellRunFormat::encode(const QList<ShellRunEntry>& entries) {
    QStringList items;
    items.reserve(entries.size());
    for (const ShellRunEntry& entry : entries)
        items.append(entry.command + valueSeparator + (entry.enabled ? QLatin1Char('1') : QLatin1Char('0')));
    return items.join(itemSeparator);
}

QList<ShellRunEntry> ShellRunFormat::decode(const QString& run) {
    QList<ShellRunEntry> entries;
    // Splitting the empty text would give one empty entry; it stands for no entries at all.
    if (run.isEmpty())
        return entries;
    for (const QString& item : run.split(itemSeparator)) {
        const qsizetype value = item.indexOf(valueSeparator);
        if (value < 0) {
            entries.append({item, false});
            continue;
        }
        const QStringView rest = QStringView(item).mid(value + valueSeparator.size());
        const qsizetype next = rest.indexOf(valueSeparator);
        const QStringView flag = next < 0 ? rest : rest.left(next);
        entries.append({item.left(value), flag == u"1"});
    }
    return entries;
}

bool ShellRunFormat::canStore(const QString& command) {
    // Besides a separator inside it, a command ending in the first part of one ("##_VALUE_#") would run
    // into the separator written after it and be cut short, so the written entry is read back to compare.
    const ShellRunEntry entry{command, true};
    return decode(encode({entry})) == QList<ShellRunEntry>{entry};
}

qsizetype ShellRunFormat::firstUnstorableEntry(const QList<ShellRunEntry>& entries) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!canStore(entries[i].command))
            return i;
    }
    return -1;
}
