/*
 * Reaches the session's shared invoice object and resets it in place for a new invoice.
 */
#include "purchase/models/purchase_invoice_data.h"

#include "core/state/shared_states.h"

PurchaseInvoiceData::PurchaseInvoiceData(QObject *parent) : ChangeNotifier(parent), m_itemsList{PurchaseInvoiceRowData()}
{
}

PurchaseInvoiceData &PurchaseInvoiceData::session()
{
    return *SharedStates::get<PurchaseInvoiceData>();
}

void PurchaseInvoiceData::clearAllData()
{
    PurchaseInvoiceData &data = session();
    // The list starts over with one blank row, just as the constructor leaves it. References to
    // the list itself stay valid; those to its old rows do not.
    data.m_itemsList = {PurchaseInvoiceRowData()};
    data.m_invoiceNo.clear();
    data.m_invoiceDate.clear();
    data.m_supplierSearchText.clear();
    data.m_purchaseItemSearchList = {};
    data.m_selectedSupplier = SupplierSearchModel();
    data.m_lastMarginCache = {};
}
