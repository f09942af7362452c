#include "inventory/controllers/add_inventory_provider.h"

AddInventoryProvider::AddInventoryProvider(QObject *parent) : ErrorProvider(parent) {}

void AddInventoryProvider::addValidationError(const QString &message)
{
    m_validationErrors.append(message);
    notifyListeners();
}

void AddInventoryProvider::clearValidationErrors()
{
    m_validationErrors.clear();
    notifyListeners();
}

QStringList AddInventoryProvider::getErrors() const
{
    QStringList copy = m_validationErrors;
    copy.detach();
    return copy;
}
