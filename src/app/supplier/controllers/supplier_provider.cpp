/*
 * Stores the flag before notifying, so listeners read the new value.
 */
#include "supplier/controllers/supplier_provider.h"

void SupplierProvider::setIsLoading(bool loading)
{
    m_isLoading = loading;
    notifyListeners();
}
