/*
 * Works out the folder of run-time files afresh on each call: a folder set by setPath() wins, then
 * the installed share folder if it exists, then the source tree's path fixed at build time.
 */
#include "ui/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& overridePath() {
    static QString path;
    return path;
}
} // namespace

namespace ResourceFolder {

QString path() {
    if (!overridePath().isEmpty())
        return overridePath();
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/verbatix/resources");
    if (QFileInfo(installed).isDir())
        return QDir(installed).canonicalPath();
    return QStringLiteral(VERBATIX_SOURCE_RESOURCES);
}

QString filePath(const QString& name) {
    return QDir(path()).filePath(name);
}

void setPath(const QString& folder) {
    overridePath() = folder;
}

} // namespace ResourceFolder
