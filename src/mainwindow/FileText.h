#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text a file holds, for a snippet made from it.
namespace FileText {

struct Decoded {
    QString text;
    // The bytes were not valid in the encoding their byte-order mark names, or, without a mark, not UTF-8: each
    // byte, a mark's too, became the character of that code.
    bool readAsLatin1 = false;
};

// A UTF-8, UTF-16 or UTF-32 byte-order mark decides the decoding and is dropped; otherwise valid UTF-8 is read
// as UTF-8. Anything else, bytes the marked encoding cannot hold included, is read as Latin-1, so no byte is ever
// lost or replaced. Nothing else is changed: line ends, separators and noncharacters stay as they are.
Decoded decode(const QByteArray& bytes);

// Tells the user which files were read as Latin-1 (the first ones of many, and how many more).
QString latin1Message(const QStringList& files);

} // namespace FileText
