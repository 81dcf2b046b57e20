// Encrypting and decrypting a library by export and swap. SQLCipher's rekey cannot add or remove a
// key (on a plain file it answers OK and changes nothing), so the content is exported into a new
// file that is checked before it takes the library's place.
#include "platform/DatabaseFiles.h"
#include "platform/OtherConnections.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SqliteHandles.h"

#include <QFileInfo>

namespace {

const char* const exportSchema = "verbatix_rewrite";

// What the caller had set on the connection, to be set again on the reopened one.
struct ConnectionSettings {
    bool multiUser = false;
    QString cacheSize;
};

} // namespace

bool SQLiteDatabase::encrypt(SecretKey key) {
    if (key.isEmpty()) {
        setError(SQLITE_MISUSE, QStringLiteral("An empty key does not encrypt"));
        return false;
    }
    return rewrite(std::move(key));
}

bool SQLiteDatabase::decrypt() {
    return rewrite(SecretKey());
}

bool SQLiteDatabase::exportTo(const QString& path, const SecretKey& key) {
    const QString schema = QString::fromLatin1(exportSchema);
    sqlite3_stmt* raw = nullptr;
    if (!noteResult(sqlite3_prepare_v2(m_db, "ATTACH DATABASE ? AS verbatix_rewrite KEY ?", -1, &raw, nullptr)))
        return false;
    SqliteStatementHandle attach(raw);
    const QByteArray encodedPath = path.toUtf8();
    sqlite3_bind_text(attach.get(), 1, encodedPath.constData(), int(encodedPath.size()), SQLITE_TRANSIENT);
    // Empty text, never NULL: with NULL the attached file would take the main file's key.
    sqlite3_bind_text(attach.get(), 2, key.data(), key.size(), SQLITE_STATIC);
    const int attached = sqlite3_step(attach.get());
    attach.reset();
    if (!noteResult(attached))
        return false;

    // A plain copy gets the page size of a new plain library; an encrypted one SQLCipher's default,
    // so the key alone opens it.
    const QString userVersion = selectValue(QStringLiteral("PRAGMA main.user_version"));
    bool ok = !error() && (!key.isEmpty() || sqlExecute(QStringLiteral("PRAGMA %1.page_size = 16384").arg(schema))) &&
              sqlExecute(QStringLiteral("SELECT sqlcipher_export('%1')").arg(schema)) &&
              sqlExecute(QStringLiteral("PRAGMA %1.user_version = %2").arg(schema).arg(userVersion.toLongLong()));
    const int code = errorCode();
    const QString message = errorMessage();
    const bool detached = sqlExecute(QStringLiteral("DETACH DATABASE %1").arg(schema));
    if (!ok) {
        setError(code, message);
        return false;
    }
    return detached;
}

bool SQLiteDatabase::rewrite(SecretKey newKey) {
    clearError();
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open"));
        return false;
    }
    if (inTransaction()) {
        setError(SQLITE_MISUSE, QStringLiteral("A transaction is still open"));
        return false;
    }
    // A statement kept open would keep the old file alive behind the closed connection (and would
    // hold the export's schema attached).
    if (sqlite3_next_stmt(m_db, nullptr)) {
        setError(SQLITE_MISUSE, QStringLiteral("A statement of the library is still open"));
        return false;
    }
    // Through a link, the file to replace is the one it points at, or the plain one would stay there.
    const QFileInfo library(DatabaseFiles::resolvedPath(m_file));
    const QString libraryPath = library.absoluteFilePath();
    const QString temporary = DatabaseFiles::createPrivateFile(library.absolutePath() + QStringLiteral("/.") +
                                                               library.fileName() + QStringLiteral(".rewrite-XXXXXX"));
    if (temporary.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No new file can be made in the library's folder"));
        return false;
    }
    auto fail = [&](int code, const QString& message) {
        DatabaseFiles::removeWithSidecars(temporary);
        setError(code, message);
        return false;
    };

    if (!exportTo(temporary, newKey))
        return fail(errorCode(), errorMessage());
    QString why;
    if (!DatabaseFiles::verifyCopy(*this, temporary, newKey, &why))
        return fail(SQLITE_CORRUPT, why);

    ConnectionSettings settings;
    settings.multiUser = multiUser();
    settings.cacheSize = selectValue(QStringLiteral("PRAGMA cache_size"));
    // Leaving WAL checkpoints everything into the file; it fails while another connection reads it,
    // and then the library must not be replaced under that connection. They open again on the new file.
    const OtherConnections::Hold others(*this);
    if (settings.multiUser && !setMultiUser(false))
        return fail(SQLITE_BUSY, QStringLiteral("The library is in use by another connection"));
    close();

    if (!DatabaseFiles::replaceFile(temporary, libraryPath, &why)) {
        fail(SQLITE_IOERR, why);
        const int code = errorCode();
        const QString message = errorMessage();
        if (connect() && settings.multiUser)
            setMultiUser(true);
        setError(code, message);
        return false;
    }
    for (const QString& stale : DatabaseFiles::sidecars(libraryPath))
        QFile::remove(stale);

    m_key = std::move(newKey);
    if (!connect())
        return false;
    if (!settings.cacheSize.isEmpty())
        sqlExecute(QStringLiteral("PRAGMA cache_size = %1").arg(settings.cacheSize.toLongLong()));
    if (settings.multiUser && !setMultiUser(true))
        return false;
    clearError();
    return true;
}
