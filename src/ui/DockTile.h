#pragma once

class QIcon;

// Stands in for the Dock icon of the desktop the program was designed for: the picture drawn on it
// becomes the icon of the program's windows, and reset brings back the program's own icon.
namespace DockTile {

void drawPicture(const QIcon& picture);
void reset();

} // namespace DockTile
