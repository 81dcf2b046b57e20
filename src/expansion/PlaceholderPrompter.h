#pragma once

#include <QMap>
#include <QString>

// The user's answer to the fill-in fields of one expansion.
struct PlaceholderAnswer {
    // Every placeholder asked ("$1"), with the text entered for it (possibly empty).
    QMap<QString, QString> values;
    // The dialog was left with "Copy to Clipboard" rather than OK.
    bool copyToClipboard = false;
};

// Asks the user for the values of an expansion's placeholders; the window side shows the modal dialog.
class PlaceholderPrompter {
public:
    virtual ~PlaceholderPrompter() = default;
    // sample: the expansion text as stored; sourceData: each placeholder in ascending order, every value empty.
    virtual PlaceholderAnswer ask(const QString& sample, const QMap<QString, QString>& sourceData) = 0;

    // Whether a prompt is being answered anywhere in the program: Shell Run playback holds its next command
    // meanwhile, since the prompt runs its own event loop in which the playback timers keep firing.
    static bool anyOpen() { return s_open > 0; }

    // Counts a prompt as open for its lifetime.
    class OpenScope {
    public:
        OpenScope() { ++s_open; }
        ~OpenScope() { --s_open; }
        OpenScope(const OpenScope&) = delete;
        OpenScope& operator=(const OpenScope&) = delete;
    };

private:
    static inline int s_open = 0;
};
