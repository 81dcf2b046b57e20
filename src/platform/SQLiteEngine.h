#pragma once

#include <QString>

// The SQLCipher engine linked into the program, and the settings that hold for every connection of the process.
class SQLiteEngine {
public:
    // Runs once per process before the first key (every connection calls it): each file keyed from then on,
    // an ATTACH or backup target included, is read and written in SQLCipher 3 format, so libraries of earlier
    // versions open with the key alone and ours open in SQLCipher 3 with the key alone. The engine's own
    // logging stays off: a wrong key is the caller's to report. False when the settings could not be made.
    static bool prepare();

    // Registers a handler for exit() that runs while the engine's cipher still works, the library encrypted or
    // not yet. False when it could not be registered.
    static bool atExit(void (*handler)());

    // The engine's PRAGMA cipher_version when the program was built, and the running engine's answer.
    static QString builtVersion();
    static QString runningVersion();
    // SQLite's version of the running engine.
    static QString sqliteVersion();
    // Empty when the running engine is the one the program was built with; otherwise why not.
    static QString mismatch();
};
