#pragma once

#include <QList>
#include <QString>
#include <utility>

// Which menu items the main window enables while it is in front, from its state alone. Items not listed here
// keep what automatic enabling gives them.
struct MainWindowState {
    bool rowSelected = false;  // a row of the snippet list is selected
    bool textShown = true;     // the editor holds the selected snippet's text
    bool textSelected = false; // the editor has a non-empty selection
    bool changed = false;      // the snippet in the editor has unsaved changes
    bool listHasRows = false;
    bool findNextState = false; // a search left a find-next state
};

// Each item the window decides, with whether it is enabled.
QList<std::pair<QString, bool>> mainWindowEnabling(const MainWindowState& state);
