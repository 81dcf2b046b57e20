/*
 * Creates a library in a fresh folder of the data location, and turns its rows into lines of text
 * that tests can compare. The store object is replaced on reopen while the path stays the same, so
 * the file's content carries over from one object to the next.
 */
#include "support/TempLibrary.h"

#include "platform/RecordSet.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
QString rootTemplate() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // QTemporaryDir does not make missing parent folders, so the data location has to exist first.
    QDir().mkpath(data);
    return QDir(data).filePath(QStringLiteral("library-XXXXXX"));
}
} // namespace

TempLibrary::TempLibrary() : m_root(rootTemplate()) {
    EXPECT_TRUE(m_root.isValid());
    // Only the last part of the temporary path is kept, such as library-Ab12Cd, as the store takes
    // a folder name here and not a full path.
    const QString folderName =
        QFileInfo(m_root.path()).fileName() + QStringLiteral("/" VERBATIX_IDENTIFIER ".Snippets");
    const QString fileName = QStringLiteral("Snippets.sql");
    m_path = SnippetsDatabase::libraryPath(folderName, fileName);
    m_database = std::make_unique<SnippetsDatabase>(folderName, fileName);
    EXPECT_TRUE(m_database->isConnected()) << m_database->errorMessage().toStdString();
    EXPECT_TRUE(m_database->creationError().isEmpty()) << m_database->creationError().toStdString();
}

TempLibrary::~TempLibrary() {
    // The store object goes before m_root removes the folder beneath it.
    m_database.reset();
}

QString TempLibrary::folder() const {
    return QFileInfo(m_path).absolutePath();
}

void TempLibrary::close() {
    m_database->close();
}

SnippetsDatabase& TempLibrary::reopen() {
    // Reset first, or the old and new objects would exist side by side on one file. References
    // taken from database() before this call are no longer valid.
    m_database.reset();
    m_database = std::make_unique<SnippetsDatabase>(m_path);
    return *m_database;
}

QStringList TempLibrary::rows(const QString& sql) {
    QStringList result;
    const auto records = m_database->sqlSelect(sql);
    EXPECT_TRUE(records) << sql.toStdString() << ": " << m_database->errorMessage().toStdString();
    for (; records && !records->eof(); records->moveNext()) {
        QStringList values;
        for (int i = 0; i < records->columnCount(); ++i) {
            const bool null = records->isNull(i);
            values.append(null ? QStringLiteral("<null>") : records->stringValue(i));
        }
        // A row of 7, NULL and x becomes "7|<null>|x".
        result.append(values.join(QLatin1Char('|')));
    }
    return result;
}

QStringList TempLibrary::contents() {
    // Tables are ordered by name and rows by rowid, so two calls on unchanged content give equal
    // lists.
    QStringList result;
    for (const QString& table :
         rows(QStringLiteral("select name from sqlite_master where type='table' order by name"))) {
        result.append(QStringLiteral("table ") + table);
        result += rows(QStringLiteral("select rowid, * from [%1] order by rowid").arg(table));
    }
    return result;
}
