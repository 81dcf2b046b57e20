/*
 * Judges a library file by its first 16 bytes; one that cannot be opened counts as not encrypted.
 */
#include "app/LibraryFileCheck.h"

#include <QFile>

bool looksEncrypted(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(16);
    if (header.isEmpty())
        return false;
    return header != QByteArray("SQLite format 3\0", 16);
}
