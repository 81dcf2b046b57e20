#pragma once

class QUrl;

// Hands a link to the desktop's opener (xdg-open) as its one argument. Not through the toolkit: a link holds the
// user's text (a mail body, an address in a snippet), and the toolkit prints the whole link when it finds no
// program, while the opener and what it starts would write into the program's error output.
namespace LinkOpener {

// False when there is no opener or it cannot be started; whether a program then takes the link is the opener's
// business, and it writes nowhere.
bool open(const QUrl& url);

} // namespace LinkOpener
