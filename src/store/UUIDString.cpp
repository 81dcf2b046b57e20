/*
 * Draws 16 random bytes from the system generator, marks them as a UUID and formats them as
 * grouped hex text.
 */
#include "store/UUIDString.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <array>

QString newUUIDString() {
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
    // Just the marker bits are overwritten: 0xA7 here becomes 0x47, leaving 122 random bits in
    // all.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = char((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    const QString hex = QString::fromLatin1(bytes.toHex()).toUpper();
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}
