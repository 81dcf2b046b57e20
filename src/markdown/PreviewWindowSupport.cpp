/*
 * Keeps window frames in a preference database, as text under a key the caller picks. Restoring
 * reads the text, fits the size to the window's limits and brings the frame onto a screen before
 * applying it; storing writes the current geometry. Both get the database from preferenceStore and
 * do nothing without one.
 */
#include "markdown/PreviewWindowSupport.h"

#include "app/App.h"
#include "mainwindow/WindowGeometry.h"
#include "store/SnippetsDatabase.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// Wins over the application's database while set. It is not deleted here, so it must be reset to
// null before that database goes away.
SnippetsDatabase* chosenStore = nullptr;

bool liesOnAScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        // One shared pixel is enough, so a frame mostly off the screen stays where it was.
        if (screen->availableGeometry().intersects(frame))
            return true;
    }
    return false;
}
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
    if (value.isEmpty()) {
        storeFrame(window, key);
        return;
    }
    // Far beyond any screen, and small enough that the frame's edges cannot overflow.
    const auto bounded = [](int value) {
        return std::clamp(value, -1000000, 1000000);
    };
    const WindowGeometry stored = WindowGeometry::fromText(value);
    QRect frame(bounded(stored.left), bounded(stored.top), bounded(stored.width), bounded(stored.height));
    // The maximum wins over the minimum. A damaged value read as 0 by 0 grows to the minimum size
    // here, before the screen test, which a 0 by 0 frame would fail.
    frame.setSize(frame.size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    if (!liesOnAScreen(frame)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame.moveTopLeft(screen->availableGeometry().topLeft());
    }
    window->setGeometry(frame);
}

void PreviewWindowSupport::storeFrame(const QWidget* window, const QString& key) {
    if (SnippetsDatabase* store = preferenceStore())
        store->setPreferenceFor(key, frameText(window));
}
