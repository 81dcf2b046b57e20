/*
 * Sorts paths into documents and skipped files, then words the skipped ones as a single message
 * for the user.
 */
#include "app/DocumentArguments.h"

#include "mainwindow/SnippetImport.h"
#include "ui/FileNameLines.h"

#include <QDir>
#include <QFileInfo>

DocumentArguments DocumentArguments::sort(const QStringList& paths) {
    DocumentArguments sorted;
    for (const QString& path : paths) {
        // exists() and isDir() follow links, so a dangling link counts as missing.
        const QFileInfo info(path);
        // The first reason that fits wins, so a folder is named as one before checkFile() is
        // asked. Any verdict other than NotAFile still passes as a document.
        if (path.isEmpty() || !info.exists())
            sorted.skipped.append({path, QStringLiteral("does not exist")});
        else if (info.isDir())
            sorted.skipped.append({path, QStringLiteral("is a folder")});
        else if (SnippetImport::checkFile(path).verdict == SnippetImport::Verdict::NotAFile)
            sorted.skipped.append({path, QStringLiteral("is not a document")});
        else
            sorted.documents.append(path);
    }
    return sorted;
}

QString DocumentArguments::skippedMessage(const QList<SkippedDocument>& skipped) {
    if (skipped.isEmpty())
        return {};
    QStringList lines;
    // Both values go into one arg() call, so a "%2" within a path is left as it is and not
    // replaced by the reason.
    for (const SkippedDocument& file : skipped)
        lines.append(QStringLiteral("\"%1\" %2.").arg(QDir::toNativeSeparators(file.path), file.reason));
    const QString heading = skipped.size() == 1 ? QStringLiteral("A file was not opened")
                                                : QStringLiteral("%1 files were not opened").arg(skipped.size());
    return heading + QStringLiteral("\n\n") + FileNameLines::join(lines);
}
