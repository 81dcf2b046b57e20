#include "store/SnippetsDatabase.h"

QList<TagEntry> SnippetsDatabase::retrieveAllTags() {
    return {};
}
bool SnippetsDatabase::createTags(const QList<TagEntry>&) {
    return false;
}
bool SnippetsDatabase::updateTags(const QList<TagEntry>&) {
    return false;
}
bool SnippetsDatabase::deleteTags(const QList<TagEntry>&) {
    return false;
}
void SnippetsDatabase::addWordToDictionary(const QString&) {}
QString SnippetsDatabase::returnMatch(const QString&) {
    return {};
}
