#include "markdown/PreviewWindowSupport.h"

#include "markdown/WindowGeometry.h"
#include "store/SnippetsDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {
SnippetsDatabase* store = nullptr;

bool liesOnAScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame))
            return true;
    }
    return false;
}
} // namespace

SnippetsDatabase* PreviewWindowSupport::preferenceStore() {
    return store;
}

void PreviewWindowSupport::setPreferenceStore(SnippetsDatabase* database) {
    store = database;
}

void PreviewWindowSupport::restoreFrame(QWidget* window, const QString& key) {
    if (!store)
        return;
    const QString value = store->getPreferenceFor(key);
    if (value.isEmpty()) {
        storeFrame(window, key);
        return;
    }
    QRect frame = WindowGeometry::fromText(value);
    frame.setSize(frame.size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    if (!liesOnAScreen(frame)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame.moveTopLeft(screen->availableGeometry().topLeft());
    }
    window->setGeometry(frame);
}

void PreviewWindowSupport::storeFrame(const QWidget* window, const QString& key) {
    if (store)
        store->setPreferenceFor(key, WindowGeometry::toText(window->geometry()));
}

QString PreviewWindowSupport::resourcePage(const QString& name) {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString candidates[] = {
        programFolder.filePath(QStringLiteral("../resources")),
        programFolder.filePath(QStringLiteral("../share/verbatix/resources")),
        QStringLiteral(VERBATIX_SOURCE_RESOURCES),
    };
    for (const QString& folder : candidates) {
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(QDir(folder).filePath(name));
    }
    return QDir::cleanPath(programFolder.filePath(QStringLiteral("../resources/") + name));
}
