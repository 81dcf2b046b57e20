#include "mainwindow/SnippetImport.h"

#include "ui/DocumentFileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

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
    if (size > maximumFileSize)
        return {Verdict::TooLarge, {}};
    return {Verdict::Accepted, target};
}

QStringList droppedFiles(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (isFolder(path)) {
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
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString& path) { return isFolder(path) || isDocument(path); });
}

} // namespace SnippetImport
