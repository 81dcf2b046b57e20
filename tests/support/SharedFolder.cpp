/*
 * Builds a folder shared between two users and plants links and files in it under a chosen owner.
 * Whatever is planted is first made as the current user and then handed over, which needs root
 * when the owner is someone else. The free functions read back what stands at a path afterwards.
 */
#include "support/SharedFolder.h"

#include "support/AnotherUser.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

SharedFolder::SharedFolder() : m_dir(QDir::temp().filePath(QStringLiteral("shared-XXXXXX"))) {
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray others = QFile::encodeName(othersFilePath({}));
    // QTemporaryDir makes its folder private to the user, so the mode is widened here; the steps
    // stop at the first failure.
    m_valid = m_dir.isValid() && ::chmod(folder.constData(), 01777) == 0 && ::mkdir(others.constData(), 0755) == 0;
    if (m_valid && AnotherUser::available())
        m_valid = ::chown(others.constData(), AnotherUser::uid, AnotherUser::uid) == 0;
}

QString SharedFolder::othersFilePath(const QString& name) const {
    return m_dir.filePath(QStringLiteral("others/") + name);
}

bool SharedFolder::plantLink(const QString& at, const QString& target, uid_t owner) {
    const QByteArray link = QFile::encodeName(at);
    // lchown changes the link itself, where chown would follow it to the target.
    return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0 &&
           (owner == ::geteuid() || ::lchown(link.constData(), owner, owner) == 0);
}

bool SharedFolder::plantFile(const QString& at, const QByteArray& bytes, uid_t owner) {
    QFile file(at);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closing writes out the buffered bytes before the mode and owner change.
    file.close();
    const QByteArray name = QFile::encodeName(at);
    return ::chmod(name.constData(), 0644) == 0 &&
           (owner == ::geteuid() || ::chown(name.constData(), owner, owner) == 0);
}

QString linkTarget(const QString& path) {
    struct stat info {};
    // lstat does not follow the link, so one to a missing file still counts as a link.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return {};
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    // readlink adds no ending zero; its returned length marks where the target stops.
    return length < 0 ? QString() : QFile::decodeName(target.left(length));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString SharedFolder::plantOthersLink(Plant plant, const QString& chosen, const QString& relay, const QString& theirs) {
    QString planted = chosen;
    // Here the chain is chosen to relay to theirs, the first link the user's own and the second
    // the other user's. In the other cases chosen points straight to theirs.
    if (plant == Plant::BehindOwnLink) {
        planted = relay;
        if (!plantLink(chosen, planted, ::geteuid()))
            return {};
    }
    if (!plantLink(planted, theirs, AnotherUser::uid))
        return {};
    if (plant == Plant::ToExistingFile && !plantFile(theirs, "theirs", AnotherUser::uid))
        return {};
    return planted;
}
