/*
 * Makes real file writes fail through the kernel, by a lowered file-size limit or by cleared write
 * bits, for as long as an object lives. Each constructor saves the state it changes and the
 * destructor puts it back, so overlapping objects must end in the reverse order of their making.
 */
#include "support/FailingWrites.h"

#include <QFile>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Capabilities belong to a thread; the raw calls change only the calling one.
bool setDacOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    // The permitted set keeps the bit in both cases, which is what allows it to be raised again
    // later.
    if (on)
        data[0].effective |= bit & data[0].permitted;
    else
        data[0].effective &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

DiskFull::DiskFull(qint64 bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &m_previousAction); // a failed write answers EFBIG instead of ending the process
    getrlimit(RLIMIT_FSIZE, &m_previousLimit);
    rlimit limit = m_previousLimit;
    // Only the soft limit drops, so the destructor can raise it again without privilege.
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

DiskFull::~DiskFull() {
    setrlimit(RLIMIT_FSIZE, &m_previousLimit);
    sigaction(SIGXFSZ, &m_previousAction, nullptr);
}

ReadOnly::ReadOnly(const QStringList& paths) {
    for (const QString& path : paths) {
        struct stat info {};
        const QByteArray name = QFile::encodeName(path);
        if (stat(name.constData(), &info) != 0)
            continue;
        m_modes.append({path, int(info.st_mode & 07777)});
        // The mask clears the three write bits and keeps the rest: 0644 becomes 0444, 01777
        // becomes 01555.
        EXPECT_EQ(chmod(name.constData(), info.st_mode & 07555), 0);
    }
    if (geteuid() == 0) {
        m_droppedCapability = setDacOverride(false);
        EXPECT_TRUE(m_droppedCapability);
    }
}

ReadOnly::~ReadOnly() {
    if (m_droppedCapability)
        setDacOverride(true);
    for (const auto& [path, mode] : m_modes)
        chmod(QFile::encodeName(path).constData(), mode_t(mode));
}
