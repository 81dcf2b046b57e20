#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Every file the store writes for the user: written unbuffered through a temporary file, every
// write's count checked, and put in place only once it is complete, so a full disk or any other
// failure answers false and leaves the file that was there before as it was. Nothing is written through a symbolic
// link of another user at the chosen name: then `refusal`, when given, says so.
namespace ExportFile {

// Bytes written out whenever the buffer grows past this, so memory stays near one record's size.
constexpr qsizetype flushThreshold = 1 << 20;

// fill appends to the buffer and calls flushWhenFull after each piece; false from either stops the export.
using Filler = std::function<bool(QByteArray& buffer, const std::function<bool()>& flushWhenFull)>;
bool write(const QString& targetFile, QString* refusal, const Filler& fill);
bool write(const QString& targetFile, const Filler& fill);
bool write(const QString& targetFile, const QByteArray& bytes, QString* refusal = nullptr);
// The content of another file, read in pieces.
bool copy(const QString& sourceFile, const QString& targetFile, QString* refusal = nullptr);

} // namespace ExportFile
