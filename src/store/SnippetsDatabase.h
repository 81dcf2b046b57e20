#pragma once

#include "platform/SQLiteDatabase.h"
#include "store/Dictionary.h"
#include "store/SnippetRows.h"
#include "store/StoreTypes.h"
#include "store/TextAutocompleteSource.h"
#include "store/TextExpanderDataSource.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

// The one object that owns the library file: its schema, its preferences row and every query.
// Row ids travel as decimal text. Methods report failure by their answer; nothing here shows a window.
class SnippetsDatabase : public SQLiteDatabase, public TextAutocompleteSource, public TextExpanderDataSource {
public:
    // Opens an existing library file. Anything but a regular file, and another program's database, is refused
    // (the error state says so) and left as it is.
    explicit SnippetsDatabase(const QString& libraryFile);
    // Creates a new library <data folder>/<folderName>/<fileName>, its folder and its schema.
    SnippetsDatabase(const QString& folderName, const QString& fileName);
    ~SnippetsDatabase() override;

    // The whole path of the library for a folder and file name in the user's data folder.
    static QString libraryPath(const QString& folderName, const QString& fileName);
    // Makes a library's folder (and the folders above it) as a new library does: false when it cannot. An existing
    // folder of the user's is closed to others (0700 when it was open to them).
    static bool makeLibraryFolder(const QString& folder);

    // True while the library file is encrypted (spelled as the rest of the program knows it).
    bool isEncripted = false;

    // Set when creating the schema failed: "Error creating database table" followed by SQLite's message.
    QString creationError() const { return m_creationError; }

    // Makes the indexes the lookups of one snippet's tags, the list and the searches need, where they are missing;
    // run on every connect, after the unlock too. They change no answer and no stored row.
    void ensureIndexes();

    // The most the connection keeps of the file in memory, in KiB.
    static constexpr int pageCacheKibibytes = 64 * 1024;
    // The most it keeps while it reads the whole list, in KiB.
    static constexpr int listPageCacheKibibytes = 1024;

    // "Now" for the relative date ranges of the search; tests pin it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // How a snippet's text becomes the HTML page that the HTML, PDF, RTF and Word exports write (the Markdown
    // converter, given by the program); without one those exports fail and leave the target untouched.
    using PageMaker = std::function<QString(const QString& text)>;
    void setPageMaker(PageMaker maker) { m_pageMaker = std::move(maker); }

    // Preferences row.
    void registerPreferences();
    QString getPreferenceFor(const QString& key);
    bool setPreferenceFor(const QString& key, const QString& value);

    // Snippets.
    TextPair newSnippet();
    QList<SnippetListEntry> retrieveAllRecords();
    // The same rows, held compactly, as the snippet list keeps them.
    SnippetRows retrieveAllRows();
    SnippetContent retrieveSnippetForID(const QString& rowID);
    QString titleForRowID(const QString& rowID);
    bool saveSnippetForID(const QString& rowID, const QString& text, const QString& title, const QString& styledText,
                          const QStringList& tags);
    bool removeEntryWithID(const QString& rowID);
    bool duplicateSnippetWithID(const QString& rowID);

    // Search.
    QList<SnippetListEntry> searchSnippetsForText(const QString& text, const QString& scope, const QString& dateRange,
                                                  const QString& sortField, bool descending);
    // The same search on any connection to a library, with "today" for the date words; nothing when the query
    // failed or was interrupted.
    static std::optional<QList<SnippetListEntry>> querySnippets(SQLiteDatabase& connection, const QString& text,
                                                                const QString& scope, const QString& dateRange,
                                                                const QString& sortField, bool descending,
                                                                const QDate& today);

    // Tags.
    QList<TagEntry> retrieveAllTags();
    bool createTags(const QList<TagEntry>& tags);
    bool updateTags(const QList<TagEntry>& tags);
    bool deleteTags(const QList<TagEntry>& tags);
    // Deletions, then renames, then new tags, in one transaction: all are written or none.
    bool changeTags(const QList<TagEntry>& deleted, const QList<TagEntry>& renamed, const QList<TagEntry>& created);
    void addWordToDictionary(const QString& word) override;
    QString returnMatch(const QString& prefix) override;

    // Saved searches.
    bool addSearch(const Dictionary& record);
    QList<RecordListEntry> getAllSearchs();
    Dictionary getSearchForID(const QString& rowID);
    bool updateSearchWithID(const QString& search, const QString& replace, bool caseSensitive, const QString& rowID);
    bool deleteSearchForID(const QString& rowID);

    // Shell Runs.
    bool newShellRun(const QString& title, const QString& run);
    bool updateShellRunWithID(const QString& run, const QString& rowID, const QString& title);
    bool deleteShellRunWithID(const QString& rowID);
    QList<RecordListEntry> getAllShellRuns();
    std::optional<TextPair> getShellRunWithID(const QString& rowID);
    bool shellRunIDStillValid(const QString& rowID);

    // Text expansions.
    std::optional<RecordListEntry> newExpansionRecord();
    QList<RecordListEntry> getAllExpandedRecords();
    std::optional<Dictionary> getExpandedTextRecordForID(const QString& rowID);
    bool updateExpansionRecord(const QString& title, const QString& shortcut, const QString& expandedText,
                               const QString& cursorPosition, const QString& rowID);
    bool deleteExpansionRecordWithID(const QString& rowID);
    std::optional<TextPair> textExpandForID(const QString& rowID) override;
    std::optional<TextPair> textExpandForString(const QString& abbreviation) override;

    // Exports of the whole library; false (target untouched) when reading or writing failed.
    bool exportAllAsText(const QString& targetFile);
    bool exportAsJSON(const QString& targetFile);

    // Single-snippet exports; false (target untouched) when the snippet or the conversion failed.
    bool exportSnippetToTextWithID(const QString& targetFile, const QString& rowID);
    bool exportSnippetToHTMLWithID(const QString& targetFile, const QString& rowID);
    bool exportSnippetToPDFWithID(const QString& targetFile, const QString& rowID);
    bool exportSnippetToRTFWithID(const QString& targetFile, const QString& rowID);
    bool exportSnippetToWordWithID(const QString& targetFile, const QString& rowID);
    // Why the last export was not written, when there is more to tell than a failed write (a link of another user
    // at the chosen name, no private folder for a converter's page); empty otherwise.
    QString exportRefusal() const { return m_exportRefusal; }

    // "Now" as the searches see it.
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

protected:
    bool connected() override;

private:
    bool createSchema();
    void boundPageCache();
    bool hasTables();
    bool hasOurTables();

    QString m_creationError;
    std::function<QDateTime()> m_clock;
    PageMaker m_pageMaker;
    QString m_exportRefusal;
};
