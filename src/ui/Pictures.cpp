/*
 * Finds pictures by name, first in a cache and then by trying candidate files in the resource
 * folder. Only a readable picture enters the cache, under the name asked for rather than the file
 * found.
 */
#include "ui/Pictures.h"

#include "ui/ResourceFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <map>

namespace {

struct Cache {
    // A map's elements stay in place as others are added, so references handed out by named()
    // remain valid until the cache is dropped.
    std::map<QString, QIcon> pictures;
    int loads = 0;
};

// Returns the pointer by reference so that cache() can fill it and the cleanup routine can null
// it.
Cache*& cacheSlot() {
    static Cache* cache = nullptr;
    return cache;
}

// Icons must go before the application object does, so the cache is dropped with it.
Cache& cache() {
    Cache*& slot = cacheSlot();
    if (!slot) {
        slot = new Cache;
        qAddPostRoutine([] {
            delete cacheSlot();
            cacheSlot() = nullptr;
        });
    }
    return *slot;
}

QStringList candidates(const QString& name) {
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        const QString base = name.chopped(4);
        return {name, base + QStringLiteral(".svg")};
    }
    if (!QFileInfo(name).suffix().isEmpty())
        return {name};
    return {name + QStringLiteral(".svg"), name + QStringLiteral(".png")};
}

} // namespace

const QIcon& Pictures::named(const QString& name) {
    Cache& c = cache();
    if (const auto found = c.pictures.find(name); found != c.pictures.end())
        return found->second;
    for (const QString& file : candidates(name)) {
        const QString path = ResourceFolder::filePath(file);
        if (!QFileInfo(path).isFile())
            continue;
        ++c.loads;
        // An icon made from an unreadable file need not be null, so readability is tested
        // beforehand.
        if (!QImageReader(path).canRead())
            continue;
        return c.pictures.emplace(name, QIcon(path)).first->second;
    }
    static const QIcon none;
    return none;
}

int Pictures::loadCount() {
    return cache().loads;
}
