/*
 * Changes the message list first, then notifies, so listeners read the new state.
 */
#include "sales/model/sales_error_provider.h"

void SalesErrorProvider::addError(const QString &message)
{
    errors.append(message);
    notifyListeners();
}

void SalesErrorProvider::clearErrors()
{
    errors.clear();
    notifyListeners();
}
