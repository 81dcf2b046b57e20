/*
 * Reads and writes whole files by name in a temporary folder; an unreadable file reads as empty,
 * and a write replaces the earlier content.
 */
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

TempFolder::TempFolder() { EXPECT_TRUE(m_dir.isValid()); }

QByteArray TempFolder::readAll(const QString& name) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TempFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
