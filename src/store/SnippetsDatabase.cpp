#include "store/SnippetsDatabase.h"

// Placeholder bodies until the store is written.
SnippetsDatabase::SnippetsDatabase(const QString& libraryFile) { setDatabaseFile(libraryFile); }
SnippetsDatabase::SnippetsDatabase(const QString& folderName, const QString& fileName) {
    setDatabaseFile(libraryPath(folderName, fileName));
}
SnippetsDatabase::~SnippetsDatabase() = default;
QString SnippetsDatabase::libraryPath(const QString&, const QString&) { return {}; }
void SnippetsDatabase::registerPreferences() {}
QString SnippetsDatabase::getPreferenceFor(const QString&) { return {}; }
bool SnippetsDatabase::setPreferenceFor(const QString&, const QString&) { return false; }
TextPair SnippetsDatabase::newSnippet() { return {}; }
QList<SnippetListEntry> SnippetsDatabase::retrieveAllRecords() { return {}; }
SnippetContent SnippetsDatabase::retrieveSnippetForID(const QString&) { return {}; }
QString SnippetsDatabase::titleForRowID(const QString&) { return {}; }
bool SnippetsDatabase::saveSnippetForID(const QString&, const QString&, const QString&, const QString&,
                                        const QStringList&) {
    return false;
}
bool SnippetsDatabase::removeEntryWithID(const QString&) { return false; }
bool SnippetsDatabase::duplicateSnippetWithID(const QString&) { return false; }
QList<SnippetListEntry> SnippetsDatabase::searchSnippetsForText(const QString&, const QString&, const QString&,
                                                                const QString&, bool) {
    return {};
}
QList<TagEntry> SnippetsDatabase::retrieveAllTags() { return {}; }
bool SnippetsDatabase::createTags(const QList<TagEntry>&) { return false; }
bool SnippetsDatabase::updateTags(const QList<TagEntry>&) { return false; }
bool SnippetsDatabase::deleteTags(const QList<TagEntry>&) { return false; }
void SnippetsDatabase::addWordToDictionary(const QString&) {}
QString SnippetsDatabase::returnMatch(const QString&) { return {}; }
