#include "platform/OtherConnections.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, OtherConnections::Close> closes;
    int lastID = 0;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

int OtherConnections::add(Close close) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.closes.emplace(++r.lastID, std::move(close));
    return r.lastID;
}

void OtherConnections::remove(int id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.closes.erase(id);
}

void OtherConnections::closeAll() {
    // Held throughout, so no owner goes away while its connection is being closed.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [id, close] : r.closes)
        close();
}
