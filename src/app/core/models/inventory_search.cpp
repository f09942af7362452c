/*
 * Clears the search text before notifying, so listeners read it empty.
 */
#include "core/models/inventory_search.h"

void InventorySearch::resetState()
{
    searchText.clear();
    notifyListeners();
}
