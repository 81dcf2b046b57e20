#pragma once

#include <QString>
#include <QStringList>

// Which files may become snippets. A file is only ever opened once it is known to be a regular file of a
// sane size, so a pipe, a device or a huge file can neither block nor exhaust the program.
namespace SnippetImport {

constexpr qint64 maximumFileSize = 50LL * 1024 * 1024;

enum class Verdict {
    Accepted, // a regular file no larger than maximumFileSize
    NotAFile, // missing, a folder, a pipe, a device, a socket or a dangling link
    TooLarge,
    Unreadable, // a file the system would not let us open or read
};

struct FileCheck {
    Verdict verdict = Verdict::NotAFile;
    QString path; // the file itself, links resolved; empty unless accepted
};

FileCheck checkFile(const QString& path);

// The bytes of a file to be made into a snippet, read up to maximumFileSize and one byte more, so a file that
// says it is small (files in /proc say 0) but reads on without end is refused as too large all the same.
struct FileRead {
    Verdict verdict = Verdict::NotAFile;
    QByteArray bytes; // empty unless accepted
    QString error;    // the system's word for why an unreadable file could not be read
};
FileRead readFile(const QString& path);

// The files a drop stands for, in order: each dropped document file, and the document files directly inside
// each dropped folder (by name). Links are resolved first; only regular files of the document types remain.
QStringList droppedFiles(const QStringList& paths);

// Whether the dropped paths hold anything droppedFiles could take (a document file or a folder).
bool acceptsDrop(const QStringList& paths);

} // namespace SnippetImport
