#pragma once

#include <QString>

// A remembered window frame as stored in a preference: top, left, width and height as decimal
// integers joined by ",".
struct WindowGeometry {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;

    // Reads each field from its leading number (an optional sign, then digits; anything after is
    // ignored); a missing, empty or non-numeric field reads as 0. Fields after the fourth are ignored.
    static WindowGeometry fromText(const QString& text);
    QString toText() const;

    bool operator==(const WindowGeometry&) const = default;
};
