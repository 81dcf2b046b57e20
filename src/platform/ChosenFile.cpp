/*
 * Finds where a write to a chosen name would land by following symbolic links itself, one at a
 * time, and refuses at the first one the effective user does not own. resolve runs before the
 * opening and gives a path to write to or a reason not to. openedBeside runs after it and compares
 * the open descriptor's folder with the folder of that path. No state is kept between calls.
 */
#include "platform/ChosenFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one name.
constexpr int mostLinks = 40;

// A uid without an entry, or with one too long for the buffer, is shown by number, as "user 1001".
QString ownerName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user %1").arg(uid);
}

std::optional<QByteArray> readLink(const QByteArray& path) {
    QByteArray target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return std::nullopt;
        // readlink cuts silently, so a full buffer may hold only part of the target: one of 300
        // bytes fills the first 256, and the next round with 512 returns it whole.
        if (length < target.size())
            return target.left(length);
        target.resize(target.size() * 2);
    }
}

// "/a/b" gives "/a", and "/a" gives "/". Only text is cut, so a ".." is left for the kernel to
// read.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

namespace ChosenFile {

Destination resolve(const QString& chosen) {
    if (chosen.isEmpty())
        return {};
    // Not cleaned: ".." after a linked folder means what the kernel makes of it.
    QString path = QDir::isAbsolutePath(chosen) ? chosen : QDir::currentPath() + QLatin1Char('/') + chosen;
    for (int followed = 0;; ++followed) {
        const QByteArray name = QFile::encodeName(path);
        struct stat info {};
        // A name that does not exist yet also ends the walk without a refusal, as for a new file.
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return {path, {}};
        if (info.st_uid != ::geteuid())
            return {path, QStringLiteral("\"%1\" is a symbolic link owned by another user (%2); nothing is written "
                                         "through it")
                              .arg(QDir::toNativeSeparators(path), ownerName(info.st_uid))};
        // Forty links are followed; a forty-first, or a circle of links, ends here.
        if (followed == mostLinks)
            return {
                path,
                QStringLiteral("\"%1\" leads through too many symbolic links").arg(QDir::toNativeSeparators(chosen))};
        const std::optional<QByteArray> target = readLink(name);
        if (!target)
            return {path, QStringLiteral("the symbolic link \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)))};
        const QString next = QFile::decodeName(*target);
        // A relative target counts from the link's own folder: /a/link to b/c goes on at /a/b/c.
        path = QDir::isAbsolutePath(next) ? next : folderOf(path) + QLatin1Char('/') + next;
    }
}

bool openedBeside(int descriptor, const QString& path) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    const std::optional<QByteArray> opened = readLink(self);
    // Without /proc nothing can be told; the check before the opening stands alone.
    if (!opened)
        return errno == ENOENT && ::access("/proc/self", F_OK) != 0;
    // An unnamed file reads as "<folder>/#<inode> (deleted)": the folder is what comes before the last slash.
    const QString openedFolder = folderOf(QFile::decodeName(*opened));
    struct stat openedInfo {};
    struct stat expected {};
    // Device and inode are compared, not text, so two spellings of one folder agree.
    return ::stat(QFile::encodeName(openedFolder).constData(), &openedInfo) == 0 &&
           ::stat(QFile::encodeName(folderOf(path)).constData(), &expected) == 0 &&
           openedInfo.st_dev == expected.st_dev && openedInfo.st_ino == expected.st_ino;
}

} // namespace ChosenFile
