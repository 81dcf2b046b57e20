#include "store/ExportFile.h"

#include "platform/ChosenFile.h"

#include <QFile>
#include <QSaveFile>

namespace ExportFile {

bool write(const QString& targetFile, QString* refusal, const Filler& fill) {
    if (targetFile.isEmpty())
        return false;
    // Checked as the file is written, not when its name was picked: a link may be planted in between.
    const ChosenFile::Destination destination = ChosenFile::resolve(targetFile);
    if (!destination.refusal.isEmpty()) {
        if (refusal)
            *refusal = destination.refusal;
        return false;
    }
    // Given the end of the user's own links, QSaveFile has none of its own to follow, and its rename at the end
    // replaces whatever then stands at the name rather than writing through it.
    QSaveFile file(destination.path);
    // Unbuffered: a buffered QSaveFile drops the error of a short write (a full disk) and commits a
    // truncated file; written directly, the short count reaches us.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // A link planted since the check would have led the opening elsewhere; nothing has been written yet.
    if (!ChosenFile::openedBeside(int(file.handle()), destination.path)) {
        file.cancelWriting();
        if (refusal)
            *refusal = ChosenFile::resolve(targetFile).refusal;
        return false;
    }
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

bool write(const QString& targetFile, const Filler& fill) {
    return write(targetFile, nullptr, fill);
}

bool write(const QString& targetFile, const QByteArray& bytes, QString* refusal) {
    return write(targetFile, refusal, [&bytes](QByteArray& buffer, const std::function<bool()>&) {
        buffer = bytes;
        return true;
    });
}

bool copy(const QString& sourceFile, const QString& targetFile, QString* refusal) {
    QFile input(sourceFile);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    return write(targetFile, refusal, [&input](QByteArray& buffer, const std::function<bool()>& flushWhenFull) {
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
