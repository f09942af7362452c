#include "purchase/models/purchase_invoice_data.h"

PurchaseBillModel PurchaseInvoiceData::purchaseBillData;
