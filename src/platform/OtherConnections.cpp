#include "platform/OtherConnections.h"

#include "platform/SQLiteDatabase.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, OtherConnections::Owner> owners;
    int lastID = 0;
    int holds = 0;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

int OtherConnections::add(Owner owner) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // One that comes during a hold is held as well.
    for (int i = 0; i < r.holds; ++i)
        owner.hold();
    r.owners.emplace(++r.lastID, std::move(owner));
    return r.lastID;
}

void OtherConnections::remove(int id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.owners.erase(id);
}

OtherConnections::Hold::Hold(const SQLiteDatabase& library) : m_library(library) {
    // Held throughout, so no owner goes away while its connection is being closed.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    ++r.holds;
    for (const auto& [id, owner] : r.owners)
        owner.hold();
}

OtherConnections::Hold::~Hold() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    --r.holds;
    for (const auto& [id, owner] : r.owners)
        owner.resume(m_library.databaseFile(), m_library.encryptionKey());
}
