/*
 * Keeps the shared state objects in one process-wide holder, where a map finds them by type and a
 * vector owns them in the order they were created.
 */
#include "core/root/app_states.h"

#include <map>
#include <vector>

namespace {
struct Holder {
    std::map<std::type_index, QObject *> byType;
    std::vector<std::unique_ptr<QObject>> inCreationOrder;
};
Holder &holder()
{
    static Holder h;
    return h;
}
} // namespace

QObject *AppStates::find(std::type_index key)
{
    const auto it = holder().byType.find(key);
    return it == holder().byType.end() ? nullptr : it->second;
}

void AppStates::store(std::type_index key, std::unique_ptr<QObject> object)
{
    holder().byType[key] = object.get();
    holder().inCreationOrder.push_back(std::move(object));
}

void AppStates::clear()
{
    auto &h = holder();
    // Emptied first, so a destructor that looks up a state finds none instead of a deleted one.
    h.byType.clear();
    // Newest first, so a later object never outlives one it may watch.
    while (!h.inCreationOrder.empty())
        h.inCreationOrder.pop_back();
}
