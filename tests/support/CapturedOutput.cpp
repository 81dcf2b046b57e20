/*
 * Points standard output and error at a temporary file while an action runs, then restores them
 * and returns what was written.
 */
#include "support/CapturedOutput.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

QByteArray outputDuring(const std::function<void()>& action) {
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    // Text buffered earlier would otherwise land in the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDOUT_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    action();
    // Flushed before the descriptors are restored, or the action's last text would miss the file.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedError);
    QFile captured(capture.fileName());
    return captured.open(QIODevice::ReadOnly) ? captured.readAll() : QByteArray("(not captured)");
}
