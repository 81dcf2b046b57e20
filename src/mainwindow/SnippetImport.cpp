/*
 * Decides which paths can become snippets and reads their bytes. Links are followed first, so
 * checks apply to the target. checkFile judges a path by type and size without opening it;
 * readFile repeats both tests on the open file, because it can change in between. droppedFiles and
 * acceptsDrop answer for whole drops.
 */
#include "mainwindow/SnippetImport.h"

#include "ui/DocumentFileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SnippetImport {

namespace {

// The target of every link, or empty when a link dangles or the path is missing.
QString resolved(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// stat, not the toolkit's file-type guess: only S_ISREG is a file that reads to an end.
bool isRegularFile(const QString& resolvedPath, qint64* size = nullptr) {
    struct stat info {};
    if (resolvedPath.isEmpty() || stat(QFile::encodeName(resolvedPath).constData(), &info) != 0)
        return false;
    if (size)
        *size = qint64(info.st_size);
    return S_ISREG(info.st_mode);
}

bool isDocument(const QString& path) {
    const QString target = resolved(path);
    // The target's name is what counts: a link "notes" to "a.txt" is judged as "a.txt".
    return isRegularFile(target) && DocumentFileTypes::accepts(target);
}

bool isFolder(const QString& path) {
    return QFileInfo(resolved(path)).isDir();
}

} // namespace

FileCheck checkFile(const QString& path) {
    const QString target = resolved(path);
    qint64 size = 0;
    if (!isRegularFile(target, &size))
        return {};
    // A file of exactly the maximum size is still accepted.
    if (size > maximumFileSize)
        return {Verdict::TooLarge, {}};
    return {Verdict::Accepted, target};
}

FileRead readFile(const QString& path) {
    const auto unreadable = [] {
        return FileRead{Verdict::Unreadable, {}, qt_error_string(errno)};
    };
    // Non-blocking, so a file swapped for a pipe after the check is refused rather than waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? FileRead{} : unreadable();
    // Closes the descriptor on every return below.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return unreadable();
    if (!S_ISREG(info.st_mode))
        return {};
    QByteArray bytes;
    constexpr qint64 chunk = 1 << 16;
    for (;;) {
        // Counted while reading, since the file may grow; at most one chunk beyond the limit is
        // held.
        if (bytes.size() > maximumFileSize)
            return {Verdict::TooLarge, {}, {}};
        const qsizetype start = bytes.size();
        bytes.resize(start + chunk);
        const ssize_t got = ::read(fd, bytes.data() + start, size_t(chunk));
        if (got < 0 && errno == EINTR) {
            // An interrupted read delivered nothing, so the added chunk is taken off before
            // retrying.
            bytes.resize(start);
            continue;
        }
        if (got < 0)
            return unreadable();
        // Cuts the chunk to what arrived: 100 bytes read leave start + 100. Zero bytes mean the
        // end.
        bytes.resize(start + got);
        if (got == 0)
            return {Verdict::Accepted, bytes, {}};
    }
}

QStringList droppedFiles(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (isFolder(path)) {
            // One level deep, in name order: isDocument refuses subfolders because they are not
            // regular files.
            const QFileInfoList inside =
                QDir(resolved(path))
                    .entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& item : inside) {
                if (isDocument(item.filePath()))
                    files << item.filePath();
            }
        } else if (isDocument(path)) {
            files << path;
        }
    }
    return files;
}

bool acceptsDrop(const QStringList& paths) {
    // A folder is accepted unopened, so droppedFiles may still return nothing for it.
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString& path) { return isFolder(path) || isDocument(path); });
}

} // namespace SnippetImport
