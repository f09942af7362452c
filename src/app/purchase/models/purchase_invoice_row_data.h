#pragma once

#include <QString>

// One line of the purchase invoice entry grid. Typed numbers stay the texts
// of their cells and are read only when used; `amount` is computed.
struct PurchaseInvoiceRowData {
    QString itemSearchText; // Item Name cell: the item's name, also its search text
    QString batch;
    QString mrp;
    QString expiry; // "dd/MM/yy"
    QString quantity;
    QString free;
    QString pRate;
    QString disc1;
    QString disc2; // applied after disc1
    QString gst;   // empty in aux mode

    QString pack;
    // The HSN sent with the row; follows every change of the HSN cell.
    QString skuHsn;

    // Row amount: with GST, or without it in aux mode.
    double amount = 0.0;
};
