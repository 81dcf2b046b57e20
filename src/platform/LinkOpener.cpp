/*
 * Checks a link and starts xdg-open for it, detached, so the call does not wait and the opener may
 * outlive the program.
 */
#include "platform/LinkOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace LinkOpener {

bool open(const QUrl& url) {
    if (!url.isValid() || url.isRelative())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    QProcess process;
    process.setProgram(opener);
    // The encoded form is pure ASCII, with other characters percent-encoded, so reading it as
    // Latin-1 loses nothing.
    process.setArguments({QString::fromLatin1(url.toEncoded())});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace LinkOpener
