/*
 * Looks the object up in SharedStates on every call, never caching it.
 */
#include "core/models/negativeinventory_provider.h"

#include "core/state/shared_states.h"

NegativeinventoryProvider &NegativeinventoryProvider::session()
{
    return *SharedStates::get<NegativeinventoryProvider>();
}
