#include "support/TempLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
QString rootTemplate() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    return QDir(data).filePath(QStringLiteral("library-XXXXXX"));
}
} // namespace

TempLibrary::TempLibrary() : m_root(rootTemplate()) {
    EXPECT_TRUE(m_root.isValid());
    const QString folderName =
        QFileInfo(m_root.path()).fileName() + QStringLiteral("/" VERBATIX_IDENTIFIER ".Snippets");
    const QString fileName = QStringLiteral("Snippets.sql");
    m_path = SnippetsDatabase::libraryPath(folderName, fileName);
    m_database = std::make_unique<SnippetsDatabase>(folderName, fileName);
    EXPECT_TRUE(m_database->isConnected()) << m_database->errorMessage().toStdString();
    EXPECT_TRUE(m_database->creationError().isEmpty()) << m_database->creationError().toStdString();
}

TempLibrary::~TempLibrary() {
    m_database.reset();
}

QString TempLibrary::folder() const {
    return QFileInfo(m_path).absolutePath();
}

void TempLibrary::close() {
    m_database->close();
}

SnippetsDatabase& TempLibrary::reopen() {
    m_database.reset();
    m_database = std::make_unique<SnippetsDatabase>(m_path);
    return *m_database;
}
