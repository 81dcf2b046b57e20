#pragma once

#include <QList>
#include <QRect>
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

    // Where a window opens from its stored frame. The stored size counts only when both its numbers can
    // be read and it is at least the window's minimum; otherwise the window keeps its built size. A place
    // that cannot be read keeps the built place. A frame that lies on none of the screens moves to the
    // top left of the fallback screen.
    static QRect placement(const QString& stored, const QRect& built, const QSize& minimum, const QSize& maximum,
                           const QList<QRect>& screens, const QRect& fallbackScreen);

    bool operator==(const WindowGeometry&) const = default;
};
