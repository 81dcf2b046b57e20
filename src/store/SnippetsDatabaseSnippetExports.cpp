#include "store/SnippetsDatabase.h"

// Placeholder bodies until the single-snippet exports are written.
bool SnippetsDatabase::exportSnippetToTextWithID(const QString&, const QString&) { return false; }
bool SnippetsDatabase::exportSnippetToHTMLWithID(const QString&, const QString&) { return false; }
bool SnippetsDatabase::exportSnippetToPDFWithID(const QString&, const QString&) { return false; }
bool SnippetsDatabase::exportSnippetToRTFWithID(const QString&, const QString&) { return false; }
bool SnippetsDatabase::exportSnippetToWordWithID(const QString&, const QString&) { return false; }
