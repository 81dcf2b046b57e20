#pragma once

#include "support/TempFolder.h"

#include <QByteArray>
#include <QStringList>

// Stands in for the desktop's opener of links (xdg-open) while it lives: the process's PATH holds only a folder of
// its own, so no browser or mail program is ever started. When present, the xdg-open there notes each link it is
// handed and, as the real one does when no program takes the link, writes the link to its error output.
class FakeLauncher {
public:
    explicit FakeLauncher(bool present = true);
    ~FakeLauncher();
    FakeLauncher(const FakeLauncher&) = delete;
    FakeLauncher& operator=(const FakeLauncher&) = delete;

    // The argument of each start so far.
    QStringList links() const;
    // Turns the event loop until there are at least this many.
    bool waitFor(qsizetype count) const;

private:
    TempFolder m_folder;
    QByteArray m_path;
};
