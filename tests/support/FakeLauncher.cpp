/*
 * Points the process's PATH at a temporary folder and, when asked, puts a shell script there that
 * appends its arguments to a text file. The starts are known through that file alone: links reads
 * it anew on each call, and waitFor repeats links until enough lines are there.
 */
#include "support/FakeLauncher.h"

#include <QFile>
#include <QTest>

namespace {
const char record[] = "links.txt";
}

FakeLauncher::FakeLauncher(bool present) : m_path(qgetenv("PATH")) {
    qputenv("PATH", QFile::encodeName(m_folder.path()));
    if (!present)
        return;
    // Shell built-ins only: the PATH holds nothing else.
    const QString script = m_folder.filePath(QStringLiteral("xdg-open"));
    m_folder.write(QStringLiteral("xdg-open"), "#!/bin/sh\n"
                                               "printf 'xdg-open: no method available for opening %s\\n' \"$*\" >&2\n"
                                               "printf '%s\\n' \"$*\" >> '" +
                                                   QFile::encodeName(m_folder.filePath(QString::fromLatin1(record))) +
                                                   "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

FakeLauncher::~FakeLauncher() {
    qputenv("PATH", m_path);
}

QStringList FakeLauncher::links() const {
    QStringList lines = QString::fromUtf8(m_folder.readAll(QString::fromLatin1(record))).split(QLatin1Char('\n'));
    // Each record ends in a newline, so "a\nb\n" splits into a, b and an empty piece.
    lines.removeAll(QString());
    return lines;
}

bool FakeLauncher::waitFor(qsizetype count) const {
    // Gives up with false after 30 seconds.
    return QTest::qWaitFor([&] { return links().size() >= count; }, 30000);
}
