#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isUsersOwn(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

// A folder of this user that no one else can enter.
bool isPrivate(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           isUsersOwn(info) && (info.st_mode & 077) == 0;
}

// A folder of this user that no one else can write to: what is made inside it stays the user's.
bool isUsersFolder(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && isUsersOwn(info) &&
           (info.st_mode & 022) == 0;
}

// Our own folder inside the user's folder, made 0700 (and made so again if it was opened up).
QString makePrivate(const QString& base) {
    if (base.isEmpty() || !QDir().mkpath(base) || !isUsersFolder(base))
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral(VERBATIX_IDENTIFIER));
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isUsersOwn(info))
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return {};
    return folder;
}

QString prefixOf(const QString& kind) {
    return QStringLiteral("verbatix-") + kind + QLatin1Char('-');
}

// The folder opened and held, so that no other start takes it for a leftover; -1 when another program holds it.
int hold(const QString& folder) {
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

namespace PrivateFolder {

QString path() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivate(runtime))
        return runtime;
    for (const auto location : {QStandardPaths::GenericCacheLocation, QStandardPaths::GenericDataLocation}) {
        const QString folder = makePrivate(QStandardPaths::writableLocation(location));
        if (!folder.isEmpty())
            return folder;
    }
    return {};
}

WorkFolder::WorkFolder(const QString& kind) {
    const QString folder = PrivateFolder::path();
    if (folder.isEmpty())
        return;
    m_dir = std::make_unique<QTemporaryDir>(QDir(folder).filePath(prefixOf(kind) + QStringLiteral("XXXXXX")));
    if (!m_dir->isValid())
        return;
    m_hold = hold(m_dir->path());
    // A start that cleared leftovers between the folder's making and its hold has removed it.
    struct stat info {};
    if (m_hold >= 0 && (::fstat(m_hold, &info) != 0 || info.st_nlink == 0)) {
        ::close(m_hold);
        m_hold = -1;
    }
}

WorkFolder::~WorkFolder() {
    // Removed while still held.
    m_dir.reset();
    if (m_hold >= 0)
        ::close(m_hold);
}

bool WorkFolder::isValid() const {
    return m_dir && m_dir->isValid() && m_hold >= 0;
}

QString WorkFolder::path() const {
    return m_dir ? m_dir->path() : QString();
}

QString WorkFolder::filePath(const QString& name) const {
    return m_dir ? m_dir->filePath(name) : QString();
}

void WorkFolder::removeLeftovers(const QString& kind) {
    const QString folder = PrivateFolder::path();
    if (folder.isEmpty())
        return;
    const QString prefix = prefixOf(kind);
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        // QTemporaryDir's six letters or digits, exactly.
        const QStringView unique = QStringView(name).mid(prefix.size());
        if (unique.size() != 6 || !std::all_of(unique.begin(), unique.end(), [](QChar c) {
                return c.isDigit() || (c.unicode() < 128 && c.isLetter());
            }))
            continue;
        const QString leftover = dir.filePath(name);
        struct stat info {};
        if (::lstat(QFile::encodeName(leftover).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isUsersOwn(info))
            continue;
        const int held = hold(leftover);
        if (held < 0)
            continue; // a running program's
        QDir(leftover).removeRecursively();
        ::close(held);
    }
}

} // namespace PrivateFolder
