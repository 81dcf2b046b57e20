/*
 * Prepares the folders and variables a separately started program lives in, and reads or changes
 * that program's library through a database object made for the single call.
 */
#include "ProgramHome.h"

#include "platform/SQLiteDatabase.h"
#include "platform/SecretKey.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

QProcessEnvironment programHome(const QString& base) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = QDir(base).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
        environment.insert(QString::fromLatin1(name), folder);
    }
    // The XDG base directory rules ask for a runtime folder that only its owner can enter, mode
    // 0700.
    QFile::setPermissions(QDir(base).filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

namespace {
void openOn(SQLiteDatabase& connection, const QString& library, const QString& password) {
    connection.setDatabaseFile(library);
    if (!password.isEmpty())
        connection.setEncryptionKey(SecretKey::fromEntry(password));
}
} // namespace

QString readLibrary(const QString& library, const QString& sql, const QString& password) {
    // Ends the call before a connection is tried, so a test can ask repeatedly while the program
    // has yet to make its library.
    if (!QFile::exists(library))
        return {};
    SQLiteDatabase reader;
    openOn(reader, library, password);
    // A failed connection gives the same empty answer as an absent file; the caller cannot tell
    // them apart.
    return reader.connect() ? reader.selectValue(sql) : QString();
}

bool writeLibrary(const QString& library, const QString& sql, const QString& password) {
    SQLiteDatabase writer;
    openOn(writer, library, password);
    return writer.connect() && writer.sqlExecute(sql);
}
