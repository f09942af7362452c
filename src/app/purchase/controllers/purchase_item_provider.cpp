#include "purchase/controllers/purchase_item_provider.h"

#include "purchase/controllers/purchase_invoice_calculation.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_data.h"

void PurchaseItemProvider::completeCalculation()
{
    if (m_invoice) {
        m_invoice->setTotalAmount(PurchaseInvoiceCalculation::computeQuick(m_invoice->itemsList(), m_invoice->isAux()));
    } else {
        PurchaseInvoiceCalculation::computeQuick(PurchaseInvoiceData::itemsList(), false);
    }
    notifyListeners();
}

void PurchaseItemProvider::updateQuantity(int index)
{
    QList<PurchaseInvoiceRowData> &rows = m_invoice ? m_invoice->itemsList() : PurchaseInvoiceData::itemsList();
    if (index >= 0 && index < rows.size() && m_invoice && m_invoice->isPurchaseEdit())
        rows[index].isRowEdited = true;
    completeCalculation();
}
