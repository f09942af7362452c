#pragma once

#include "purchase/services/purchase_request.h"

#include <QString>

struct PurchaseReturnModel;

// The documents a return is sent as, keys in the order the server logs them.
namespace PurchaseReturnDocuments {

// The "createPurchaseReturn/" document: rows with a SKU only, their dates as
// "yyyy-MM-dd" (a month and year is the first of the month), an empty free
// quantity or discount as "0"; totals as numbers, "sgst" and "cgst" each half
// of the GST.
PurchaseRequest::OrderedJson returnDocument(const PurchaseReturnModel &model, const QString &draftID);

// The "savePurchaseReturnDraft/" document: every row as typed, empty ones too.
PurchaseRequest::OrderedJson draftDocument(const PurchaseReturnModel &model, const QString &draftID);

// A date cell as the server takes it; empty stays empty.
QString serverDate(const QString &text);

} // namespace PurchaseReturnDocuments
