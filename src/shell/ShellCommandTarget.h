#pragma once

#include <QString>

// What Shell Run playback needs of a shell window's shell.
class ShellCommandTarget {
public:
    virtual ~ShellCommandTarget() = default;
    // Output printed since the last read (shown to the user as the poll shows it); empty when none.
    virtual QString readOutput() = 0;
    // A wait directive is running: commands are dropped and playback holds.
    virtual bool waitingStatus() const = 0;
    // Handles one command line: a directive, or a line for the shell.
    virtual void doShellCommand(const QString& command) = 0;
};
