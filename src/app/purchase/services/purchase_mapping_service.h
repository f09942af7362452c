#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QString>
#include <optional>

class QWidget;

// What the inventory import asks of purchase: the SKUs of names as a supplier's
// bill writes them, column letters, and the supplier of the open invoice.

// POST "getPurchaseSkuMapping/" with {"bill_products": [{"product"}], "supplierID"} as
// JSON text: the reply list of a 200, aligned with "bill_products" ({"skuID", "pack",
// "medicine_name", "regBD", "preBD", "regLD", "preLD", "sellLoose"}, {} for a name not
// mapped); nothing for another status, a reply that is no list, or a failure (logged).
QCoro::Task<std::optional<QJsonArray>> getPurchaseMappingService(QString bodyJson, QWidget *context);

// The 0-based column of spreadsheet letters ("A" 0, "Z" 25, "AA" 26) by the SKU
// upload's rule; nothing for a text that is not letters A to Z.
std::optional<int> getExcelIndex(const QString &letters);

// The "supplierID" of the supplier chosen on the purchase invoice; empty when none.
QString selectedSupplierID();
