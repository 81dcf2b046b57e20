#pragma once

#include <QIcon>
#include <QString>

// The program's named pictures. Each is read from the resource folder on its first use and kept for
// the rest of the run, so every user of a name shares one picture. A picture that fails to load is
// not kept, and the next use tries again.
class Pictures {
public:
    // The picture of that name; a null icon when it cannot be loaded. Names without an extension are
    // looked up as <name>.svg and <name>.png; "X.png" also as X.svg.
    static const QIcon& named(const QString& name);

    // How many picture files have been read so far this run.
    static int loadCount();

    static const QIcon& Preview() { return named(QStringLiteral("Preview")); }
    static const QIcon& PreviewSelected() { return named(QStringLiteral("PreviewSelected")); }
    static const QIcon& Edit() { return named(QStringLiteral("Edit")); }
    static const QIcon& EditSelected() { return named(QStringLiteral("EditSelected")); }
    static const QIcon& Close() { return named(QStringLiteral("Close")); }
    static const QIcon& CloseSelected() { return named(QStringLiteral("CloseSelected")); }
    static const QIcon& ArrowDown() { return named(QStringLiteral("ArrowDown")); }
    static const QIcon& ArrowUp() { return named(QStringLiteral("ArrowUp")); }
    static const QIcon& VerbatixB1024() { return named(QStringLiteral("VerbatixB-1024.png")); }
    static const QIcon& VerbatixGeek() { return named(QStringLiteral("VerbatixGeek.png")); }
    static const QIcon& VerbatixA1024() { return named(QStringLiteral("VerbatixA-1024.png")); }
    static const QIcon& NewSnippet() { return named(QStringLiteral("NewSnippet")); }
    static const QIcon& ImportFile() { return named(QStringLiteral("ImportFile")); }
    static const QIcon& Terminal() { return named(QStringLiteral("Terminal")); }
    static const QIcon& Tags() { return named(QStringLiteral("Tags")); }
    static const QIcon& Expand() { return named(QStringLiteral("Expand")); }
    static const QIcon& Search() { return named(QStringLiteral("Search")); }
    static const QIcon& ShellDelete() { return named(QStringLiteral("ShellDelete")); }
    static const QIcon& ShellRun() { return named(QStringLiteral("ShellRun")); }
    static const QIcon& ShellEdit() { return named(QStringLiteral("ShellEdit")); }
    static const QIcon& Lock() { return named(QStringLiteral("Lock")); }
    static const QIcon& Vault() { return named(QStringLiteral("Vault")); }
    static const QIcon& Calendar() { return named(QStringLiteral("Calendar")); }
    static const QIcon& Stamp() { return named(QStringLiteral("Stamp")); }
    static const QIcon& Spider() { return named(QStringLiteral("Spider")); }
};
