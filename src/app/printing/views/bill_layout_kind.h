#pragma once

#include <QString>

// Which section layout and item table a bill-type text asks for.
enum class BillLayoutKind {
    Sales,          // "GST INVOICE", "RETURN INVOICE"
    Auxiliary,      // "PRODUCT INFORMATION", "RETURN PRODUCT INFORMATION"
    PurchaseReturn, // "PURCHASE RETURN INVOICE" and any other text
};

BillLayoutKind billLayoutKindOf(const QString &billType);
