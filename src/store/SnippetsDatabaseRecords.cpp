#include "store/SnippetsDatabase.h"

// Placeholder bodies until saved searches, Shell Runs and text expansions are written.
bool SnippetsDatabase::addSearch(const Dictionary&) {
    return false;
}
QList<RecordListEntry> SnippetsDatabase::getAllSearchs() {
    return {};
}
Dictionary SnippetsDatabase::getSearchForID(const QString&) {
    return {};
}
bool SnippetsDatabase::updateSearchWithID(const QString&, const QString&, bool, const QString&) {
    return false;
}
bool SnippetsDatabase::deleteSearchForID(const QString&) {
    return false;
}
bool SnippetsDatabase::newShellRun(const QString&, const QString&) {
    return false;
}
bool SnippetsDatabase::updateShellRunWithID(const QString&, const QString&, const QString&) {
    return false;
}
bool SnippetsDatabase::deleteShellRunWithID(const QString&) {
    return false;
}
QList<RecordListEntry> SnippetsDatabase::getAllShellRuns() {
    return {};
}
std::optional<TextPair> SnippetsDatabase::getShellRunWithID(const QString&) {
    return std::nullopt;
}
bool SnippetsDatabase::shellRunIDStillValid(const QString&) {
    return false;
}
std::optional<RecordListEntry> SnippetsDatabase::newExpansionRecord() {
    return std::nullopt;
}
QList<RecordListEntry> SnippetsDatabase::getAllExpandedRecords() {
    return {};
}
std::optional<Dictionary> SnippetsDatabase::getExpandedTextRecordForID(const QString&) {
    return std::nullopt;
}
bool SnippetsDatabase::updateExpansionRecord(const QString&, const QString&, const QString&, const QString&,
                                             const QString&) {
    return false;
}
bool SnippetsDatabase::deleteExpansionRecordWithID(const QString&) {
    return false;
}
std::optional<TextPair> SnippetsDatabase::textExpandForID(const QString&) {
    return std::nullopt;
}
std::optional<TextPair> SnippetsDatabase::textExpandForString(const QString&) {
    return std::nullopt;
}
