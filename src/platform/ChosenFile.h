#pragma once

#include <QString>

// A file written at a name the user chose (an export, a backup) lands where the user's own symbolic links lead,
// never through a link that another user owns: in a folder everyone may write to, another user can plant a link
// at the very name the user is about to choose.
namespace ChosenFile {

struct Destination {
    // The file the name comes to: the name itself, or the end of the user's own links from it.
    QString path;
    // Why nothing may be written there (a link of another user on the way); empty when the write may go on.
    QString refusal;
};

// Follows the links at the chosen name, one by one, checking each link's owner; root too keeps off others' links.
Destination resolve(const QString& chosen);

// Whether the open file lies in the folder that `path` names a file of: a write that resolved links of its own
// since the check is held to where the check led.
bool openedBeside(int descriptor, const QString& path);

} // namespace ChosenFile
