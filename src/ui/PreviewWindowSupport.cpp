#include "ui/PreviewWindowSupport.h"

#include "app/App.h"
#include "store/SnippetsDatabase.h"
#include "ui/WindowGeometry.h"

#include <QTimer>
#include <QWidget>

namespace {
SnippetsDatabase* chosenStore = nullptr;
} // namespace

QString PreviewWindowSupport::frameText(const QWidget* window) {
    const QRect frame = window->geometry();
    return WindowGeometry{frame.top(), frame.left(), frame.width(), frame.height()}.toText();
}

SnippetsDatabase* PreviewWindowSupport::preferenceStore() {
    if (chosenStore)
        return chosenStore;
    return App::instance() ? App::instance()->database.get() : nullptr;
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
        WindowGeometry::restore(window, value, window->geometry());
}

void PreviewWindowSupport::storeFrameOnceShown(QWidget* window, const QString& key) {
    QTimer::singleShot(0, window, [window, key] { storeFrame(window, key); });
}

void PreviewWindowSupport::storeFrame(const QWidget* window, const QString& key) {
    if (!window->isVisible())
        return;
    if (SnippetsDatabase* store = preferenceStore())
        store->setPreferenceFor(key, frameText(window));
}
