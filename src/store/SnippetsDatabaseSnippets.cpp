#include "store/SnippetsDatabase.h"

TextPair SnippetsDatabase::newSnippet() {
    return {};
}
QList<SnippetListEntry> SnippetsDatabase::retrieveAllRecords() {
    return {};
}
SnippetContent SnippetsDatabase::retrieveSnippetForID(const QString&) {
    return {};
}
QString SnippetsDatabase::titleForRowID(const QString&) {
    return {};
}
bool SnippetsDatabase::saveSnippetForID(const QString&, const QString&, const QString&, const QString&,
                                        const QStringList&) {
    return false;
}
bool SnippetsDatabase::removeEntryWithID(const QString&) {
    return false;
}
bool SnippetsDatabase::duplicateSnippetWithID(const QString&) {
    return false;
}
QList<SnippetListEntry> SnippetsDatabase::searchSnippetsForText(const QString&, const QString&, const QString&,
                                                                const QString&, bool) {
    return {};
}
