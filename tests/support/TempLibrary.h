#pragma once

#include "store/SnippetsDatabase.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A real library, made through the store's own constructor in a private folder of the data location and removed
// with it when the test ends.
class TempLibrary {
public:
    TempLibrary();
    ~TempLibrary();
    TempLibrary(const TempLibrary&) = delete;
    TempLibrary& operator=(const TempLibrary&) = delete;

    SnippetsDatabase& database() { return *m_database; }
    SnippetsDatabase* operator->() { return m_database.get(); }
    SnippetsDatabase& operator*() { return *m_database; }

    // The library file and the folder that holds it.
    QString path() const { return m_path; }
    QString folder() const;

    // Each row of a query, its values joined by "|" (NULL as "<null>"), to compare contents in one line.
    QStringList rows(const QString& sql);
    // Every row of every table, to show that a failed change left the library as it was.
    QStringList contents();

    // Closes the connection (the store object stays, disconnected).
    void close();
    // Opens the file again through the constructor for an existing library, as the next start would.
    SnippetsDatabase& reopen();

private:
    QTemporaryDir m_root;
    QString m_path;
    std::unique_ptr<SnippetsDatabase> m_database;
};
