/*
 * Passes typed state requests to the installed store through one process-wide pointer, which does
 * not own it. install has to come before the first obtain, which stops the program without a
 * store, while renewSession then does nothing and created answers false.
 */
#include "core/state/shared_states.h"

#include <QtGlobal>

namespace {
// Returns a reference to the pointer itself, so that install can assign through it.
SharedStateStore *&current()
{
    static SharedStateStore *store = nullptr;
    return store;
}
} // namespace

SharedStateStore *SharedStates::install(SharedStateStore *store)
{
    SharedStateStore *previous = current();
    current() = store;
    return previous;
}

SharedStateStore *SharedStates::store()
{
    return current();
}

void *SharedStates::obtain(std::type_index type, const char *typeName)
{
    SharedStateStore *store = current();
    if (!store)
        qFatal("Shared state %s read while no root store is installed", typeName);
    // get casts this address back with static_cast, so it must be that of the T object itself.
    void *object = store->obtain(type);
    if (!object)
        qFatal("%s is not a shared state object of the root", typeName);
    return object;
}

void SharedStates::renewSession()
{
    if (SharedStateStore *store = current())
        store->renewSession();
}

bool SharedStates::created(std::type_index type)
{
    SharedStateStore *store = current();
    return store && store->created(type);
}
