#pragma once

#include <QList>
#include <QString>

// The menu bar as data: every menu, item name, caption, shortcut and visibility, in build order.
// Item names are the program's command vocabulary; they are matched ignoring letter case.
namespace MenuVocabulary {

enum Flag {
    Hidden = 1,        // never shown and never chosen by its shortcut, yet found by name
    Submenu = 2,       // an item that holds a menu of its own
    QuitItem = 4,      // quits the program through the toolkit's ordinary quit
    AboutItem = 8,     // the application menu's About entry on desktops that have one
    SettingsItem = 16, // the application menu's Preferences entry there
    Indexed = 32,      // member 0 of a numbered group; its handler receives the index
    ControlKey = 64,   // its key acts only in the control it is given to, never window-wide
};

struct Entry {
    QString parent; // the name of the menu it is appended to; empty for a top-level menu
    QString name;
    QString caption;  // "-" is a separator; "&" marks the access key
    QString shortcut; // as written: "Cmd+Shift+N", "Cmd++", "Return"; empty for none
    int flags = 0;

    bool isSeparator() const { return caption == QLatin1String("-"); }
    bool isMenu() const { return parent.isEmpty() || (flags & Submenu); }
};

const QList<Entry>& entries();

// The shortcut in Qt's portable key-sequence text: "Cmd" is Ctrl, "Option" Alt, "Control" Meta,
// "Shift" Shift; the key is whatever follows the last modifier and its "+" ("Cmd++" is Ctrl and "+").
QString translateShortcut(const QString& shortcut);

// Whether the shortcut may be a window-wide key: a bare Return or backspace belongs to the controls
// that use those keys (editors must still receive them).
bool isWindowShortcut(const QString& shortcut);

} // namespace MenuVocabulary
