/*
 * Picks the first folder that passes the ownership and permission checks, and makes short-lived
 * work folders inside it. Programs running at the same time agree through a lock on each work
 * folder: the constructor takes it after making the folder, the destructor lets go only after
 * deleting, and removeLeftovers() deletes only what it can lock itself. The kernel drops the lock
 * when a process dies, which is how a killed run's folder becomes free to clear. The checks report
 * their reasons as text, which path() joins when no place will do.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The effective user is compared because new files and folders are made under that id.
bool isUsersOwn(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

QString quoted(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// Keeps the permission bits and drops the file type: 040755 becomes 0755, printed in octal as
// "755" and padded to "0755".
QString modeOf(const struct stat& info) {
    return QString::number(info.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0'));
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder of this user that no one else can enter; otherwise why not.
bool isPrivate(const QString& path, QString* why) {
    struct stat info {};
    // lstat does not follow a link, so a link at this path is refused as no folder. The mask 077
    // covers every right of group and others: 0700 & 077 is 0 and passes, 0750 & 077 is 050 and is
    // refused.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        *why = quoted(path) + QStringLiteral(": ") + systemError();
    else if (!S_ISDIR(info.st_mode))
        *why = quoted(path) + QStringLiteral(" is not a folder");
    else if (!isUsersOwn(info))
        *why = quoted(path) + QStringLiteral(" belongs to another user");
    else if ((info.st_mode & 077) != 0)
        *why = quoted(path) + QStringLiteral(" can be entered by other users (mode %1)").arg(modeOf(info));
    else
        return true;
    return false;
}

// A folder of this user that no one else can write to, so what is made inside it stays the user's; otherwise why not.
bool isUsersFolder(const QString& path, QString* why) {
    struct stat info {};
    // stat follows links, so a base folder that is a link to another folder of the user's is
    // accepted. Only write rights matter here: 0755 & 022 is 0 and passes, 0775 & 022 is 020 and
    // is refused.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        *why = quoted(path) + QStringLiteral(": ") + systemError();
    else if (!S_ISDIR(info.st_mode))
        *why = quoted(path) + QStringLiteral(" is not a folder");
    else if (!isUsersOwn(info))
        *why = quoted(path) + QStringLiteral(" belongs to another user");
    else if ((info.st_mode & 022) != 0)
        *why = quoted(path) + QStringLiteral(" can be written by other users (mode %1)").arg(modeOf(info));
    else
        return true;
    return false;
}

// Our own folder inside the user's folder, made 0700 (and made so again if it was opened up); empty, and why, when
// there can be none.
QString makePrivate(const QString& base, QString* why) {
    if (base.isEmpty()) {
        *why = QStringLiteral("no folder of the user's is known");
        return {};
    }
    if (!QDir().mkpath(base)) {
        *why = quoted(base) + QStringLiteral(" cannot be made");
        return {};
    }
    // Must come before the folder is made: whoever can write to the base could rename or replace
    // what is inside it.
    if (!isUsersFolder(base, why))
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral(VERBATIX_IDENTIFIER));
    const QByteArray name = QFile::encodeName(folder);
    // On later runs mkdir fails because the folder is already there, so its failure alone is no
    // error; the lstat below decides.
    const bool made = ::mkdir(name.constData(), 0700) == 0;
    // Saved because lstat overwrites errno. If mkdir was refused, lstat would only say that the
    // folder does not exist, which hides the cause.
    const int madeError = errno;
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        *why = quoted(folder) + QStringLiteral(" cannot be made: ") +
               QString::fromLocal8Bit(std::strerror(made ? errno : madeError));
        return {};
    }
    if (!S_ISDIR(info.st_mode) || !isUsersOwn(info)) {
        *why = quoted(folder) + QStringLiteral(" is not a folder of the user's own");
        return {};
    }
    // chmod follows links, so it has to come after the check that this is a real folder of the
    // user's. A folder found at 0755 gives 055 under the mask and is set back to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        *why = quoted(folder) + QStringLiteral(" cannot be made private: ") + systemError();
        return {};
    }
    return folder;
}

// Shared by the constructor and removeLeftovers(), so the clearing looks for the very names that
// are made: kind "pdf" gives "verbatix-pdf-".
QString prefixOf(const QString& kind) {
    return QStringLiteral("verbatix-") + kind + QLatin1Char('-');
}

// The folder opened and held, so that no other start takes it for a leftover; -1 when another program holds it.
int hold(const QString& folder) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile. The lock belongs to the
    // open file, so a child that inherited it would keep the folder held after this program had
    // let go.
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // LOCK_NB answers at once when the folder is held elsewhere; without it a start would wait
    // until the other program ended. On success the caller owns the descriptor and ends the hold
    // by closing it.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

namespace PrivateFolder {

// whyNone is written only when every place has failed, so a caller's string stays as it was on
// success.
QString path(QString* whyNone) {
    QStringList reasons;
    QString why;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        reasons << QStringLiteral("XDG_RUNTIME_DIR is not set");
    else if (isPrivate(runtime, &why))
        return runtime;
    else
        reasons << QStringLiteral("XDG_RUNTIME_DIR ") + why;
    // Each failed try leaves its reason in why, which is added to the list before the next try
    // overwrites it.
    for (const auto location : {QStandardPaths::GenericCacheLocation, QStandardPaths::GenericDataLocation}) {
        const QString folder = makePrivate(QStandardPaths::writableLocation(location), &why);
        if (!folder.isEmpty())
            return folder;
        reasons << why;
    }
    if (whyNone)
        *whyNone = reasons.join(QStringLiteral("; "));
    return {};
}

// The steps run in order: find the private folder, make the work folder, hold it, then check that
// it still exists. A failure leaves its reason in m_problem and the object invalid; nothing is
// thrown for it.
WorkFolder::WorkFolder(const QString& kind) {
    const QString folder = PrivateFolder::path(&m_problem);
    if (folder.isEmpty())
        return;
    m_dir = std::make_unique<QTemporaryDir>(QDir(folder).filePath(prefixOf(kind) + QStringLiteral("XXXXXX")));
    if (!m_dir->isValid()) {
        m_problem =
            QStringLiteral("no folder can be made in ") + quoted(folder) + QStringLiteral(": ") + m_dir->errorString();
        return;
    }
    m_hold = hold(m_dir->path());
    // A start that cleared leftovers between the folder's making and its hold has removed it.
    struct stat info {};
    // An open descriptor outlives the removal of its folder, so getting the lock does not prove
    // the folder is still there. A link count of 0 shows that it is gone.
    if (m_hold >= 0 && (::fstat(m_hold, &info) != 0 || info.st_nlink == 0)) {
        ::close(m_hold);
        m_hold = -1;
    }
    if (m_hold < 0)
        m_problem = quoted(m_dir->path()) + QStringLiteral(" could not be held while in use");
}

// Letting go first would allow another start to lock the folder and clear it while this object is
// still deleting it.
WorkFolder::~WorkFolder() {
    // Removed while still held.
    m_dir.reset();
    if (m_hold >= 0)
        ::close(m_hold);
}

QString WorkFolder::problem() const {
    return isValid() ? QString() : m_problem;
}

bool WorkFolder::isValid() const {
    return m_dir && m_dir->isValid() && m_hold >= 0;
}

// Also answers when the folder was made but could not be held, so isValid() is the test to make
// before using it.
QString WorkFolder::path() const {
    return m_dir ? m_dir->path() : QString();
}

QString WorkFolder::filePath(const QString& name) const {
    return m_dir ? m_dir->filePath(name) : QString();
}

// Takes each matching folder through three tests, its name, its type and owner, and its lock, and
// deletes it only when all three pass.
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
        // The pattern alone matches too much: for kind "pdf" it also finds
        // "verbatix-pdf-old-Ab12Cd", whose rest "old-Ab12Cd" has ten characters and is skipped
        // here.
        if (unique.size() != 6 || !std::all_of(unique.begin(), unique.end(), [](QChar c) {
                return c.isDigit() || (c.unicode() < 128 && c.isLetter());
            }))
            continue;
        const QString leftover = dir.filePath(name);
        struct stat info {};
        if (::lstat(QFile::encodeName(leftover).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isUsersOwn(info))
            continue;
        // Held until the removal is done, so a program that has just made this folder cannot take
        // the hold halfway through; its constructor then reports a problem.
        const int held = hold(leftover);
        if (held < 0)
            continue; // a running program's
        QDir(leftover).removeRecursively();
        ::close(held);
    }
}

} // namespace PrivateFolder
