/*
 * Keeps window frames as preference text in a library, chosen afresh on each call. Without a
 * library, restoring and storing do nothing.
 */
#include "ui/PreviewWindowSupport.h"

#include "store/SnippetsDatabase.h"
#include "ui/ProgramServices.h"
#include "ui/WindowPlacement.h"

#include <QTimer>
#include <QWidget>

namespace {
SnippetsDatabase* chosenStore = nullptr;
} // namespace

SnippetsDatabase* PreviewWindowSupport::preferenceStore() {
    // A store that was set wins over the application's library; setting null brings the library
    // back.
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
    if (!value.isEmpty())
        WindowPlacement::restore(window, value, window->geometry());
}

void PreviewWindowSupport::storeFrameOnceShown(QWidget* window, const QString& key) {
    // The window is the timer's context, so the call is dropped if the window is destroyed first.
    // storeFrame() checks visibility again, as the window may have been hidden meanwhile.
    QTimer::singleShot(0, window, [window, key] { storeFrame(window, key); });
}

void PreviewWindowSupport::storeFrame(const QWidget* window, const QString& key) {
    if (!window->isVisible())
        return;
    if (SnippetsDatabase* store = preferenceStore())
        store->setPreferenceFor(key, WindowPlacement::frameText(window));
}
