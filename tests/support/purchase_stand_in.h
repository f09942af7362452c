#pragma once

#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "purchase/models/supplier_search_model.h"
#include "support/backend_process.h"
#include "support/rest_targets.h"

#include <QString>

// Starts the stand-in (on dbPath, else a fresh seeded database) and points
// the app's REST client at it with a session of the demo owner.
inline bool startSignedIn(BackendProcess &backend, const QString &dbPath = {})
{
    return backend.start(dbPath) && useStandInSession(backend);
}

// A row of the SKU as a clerk types it: the item and its numbers.
inline PurchaseInvoiceRowData typedPurchaseRow(const QString &skuID, const QString &pRate, const QString &quantity,
                                               const QString &free, const QString &mrp)
{
    PurchaseInvoiceRowData row;
    row.skuID = skuID;
    row.itemSearchText = QStringLiteral("Item");
    row.pRate = pRate;
    row.quantity = quantity;
    row.free = free;
    row.mrp = mrp;
    return row;
}

// The invoice of the supplier, numbered and dated ("dd-MMM-yy"), holding the
// row and the empty row after it.
inline void typePurchaseInvoice(PurchaseInvoiceProvider &invoice, const QString &supplierID, const QString &gstin,
                                const QString &invoiceNo, const QString &invoiceDate,
                                const PurchaseInvoiceRowData &row)
{
    SupplierSearchModel supplier;
    supplier.supplierID = supplierID;
    supplier.gstin = gstin;
    invoice.setSelectedSupplier(supplier);
    invoice.invoiceNoController() = invoiceNo;
    invoice.invoiceDateController() = invoiceDate;
    invoice.itemsList() = {row, PurchaseInvoiceRowData()};
}
