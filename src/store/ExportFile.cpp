#include "store/ExportFile.h"

#include <QFile>
#include <QSaveFile>

namespace ExportFile {

bool write(const QString& targetFile, const Filler& fill) {
    if (targetFile.isEmpty())
        return false;
    QSaveFile file(targetFile);
    // Unbuffered: a buffered QSaveFile drops the error of a short write (a full disk) and commits a
    // truncated file; written directly, the short count reaches us.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray buffer;
    const auto flush = [&]() {
        if (buffer.isEmpty())
            return true;
        const bool ok = file.write(buffer) == buffer.size();
        buffer.resize(0);
        return ok;
    };
    const auto flushWhenFull = [&]() {
        return buffer.size() < flushThreshold || flush();
    };
    if (!fill(buffer, flushWhenFull) || !flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool write(const QString& targetFile, const QByteArray& bytes) {
    return write(targetFile, [&bytes](QByteArray& buffer, const std::function<bool()>&) {
        buffer = bytes;
        return true;
    });
}

bool copy(const QString& sourceFile, const QString& targetFile) {
    QFile input(sourceFile);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    return write(targetFile, [&input](QByteArray& buffer, const std::function<bool()>& flushWhenFull) {
        while (!input.atEnd()) {
            const QByteArray piece = input.read(flushThreshold);
            if (piece.isEmpty())
                return false;
            buffer.append(piece);
            if (!flushWhenFull())
                return false;
        }
        return input.error() == QFileDevice::NoError;
    });
}

} // namespace ExportFile
