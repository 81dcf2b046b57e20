#pragma once

// Receives the progress and the ending of an online backup (SQLiteBackup). The backup must not be
// destroyed from inside these calls (deleteLater is fine).
class SQLiteBackupInterface {
public:
    virtual ~SQLiteBackupInterface() = default;
    // After each step: the share copied so far, 0 to 100. Setting cancel stops the backup at once;
    // nothing else is called then.
    virtual void progress(double percent, bool& cancel) = 0;
    // The copy is complete, checked, and in place under the target's name.
    virtual void complete() = 0;
    // The backup failed (an SQLite result code); nothing was written under the target's name.
    virtual void error(int code) = 0;
    // Every page is copied and the copy is being checked before it is put in place, which takes a while on a large
    // library. Progress reports go on meanwhile, so a cancel still stops it.
    virtual void checking() {}
};
