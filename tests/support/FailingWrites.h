#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <csignal>
#include <sys/resource.h>
#include <utility>

// Ways to make the library's writes fail, so tests can show that a failure loses nothing. Both also work when the
// tests run as root, as they do in CI.

// While it lives, every write into a file at or beyond `bytes` fails, as on a full disk. Process-wide.
class DiskFull {
public:
    explicit DiskFull(qint64 bytes = 0);
    ~DiskFull();
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit m_previousLimit{};
    struct sigaction m_previousAction {};
};

// While it lives, the files and folders given have no write permission; a test running as root also gives up, on
// its own thread, the capability that would let it write anyway.
class ReadOnly {
public:
    explicit ReadOnly(const QStringList& paths);
    ~ReadOnly();
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

private:
    QList<std::pair<QString, int>> m_modes;
    bool m_droppedCapability = false;
};
