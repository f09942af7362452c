#include "purchase/controllers/purchase_invoice_provider.h"

PurchaseInvoiceProvider::PurchaseInvoiceProvider(QObject *parent) : ErrorProvider(parent) {}

void PurchaseInvoiceProvider::addValidationError(const QString &message)
{
    m_validationErrors.append(message);
    notifyListeners();
}

void PurchaseInvoiceProvider::clearValidationErrors()
{
    m_validationErrors.clear();
    notifyListeners();
}
