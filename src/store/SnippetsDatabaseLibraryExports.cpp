#include "store/SnippetsDatabase.h"

// Placeholder bodies until the library exports are written.
bool SnippetsDatabase::exportAllAsText(const QString&) {
    return false;
}
bool SnippetsDatabase::exportAsJSON(const QString&) {
    return false;
}
