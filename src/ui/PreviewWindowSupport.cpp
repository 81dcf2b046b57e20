#include "ui/PreviewWindowSupport.h"

#include "store/SnippetsDatabase.h"
#include "ui/ProgramServices.h"
#include "ui/WindowPlacement.h"

#include <QWidget>

namespace {
SnippetsDatabase* chosenStore = nullptr;
} // namespace

SnippetsDatabase* PreviewWindowSupport::preferenceStore() {
    if (chosenStore)
        return chosenStore;
    return ProgramServices::library();
}

void PreviewWindowSupport::setPreferenceStore(SnippetsDatabase* database) {
    chosenStore = database;
}

void PreviewWindowSupport::restoreFrame(QWidget* window, const QString& key) {
    SnippetsDatabase* store = preferenceStore();
    if (!store)
        return;
    const QString value = store->getPreferenceFor(key);
    if (value.isEmpty()) {
        storeFrame(window, key);
        return;
    }
    WindowPlacement::restore(window, value, window->geometry());
}

void PreviewWindowSupport::storeFrame(const QWidget* window, const QString& key) {
    if (SnippetsDatabase* store = preferenceStore())
        store->setPreferenceFor(key, WindowPlacement::frameText(window));
}
