#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// Turns the stored bill shapes of the server (past sale, past return, main
// draft, stored compact sale, compact auto-draft) into the one normalised
// bill the loaders write into a tab. The record is never changed.
//
// Normalised bill: "customerData", "salesItemizedData" (item entries, one per
// SKU in first-seen order, each with its "multipleBatches"), "paymentArray",
// "invoiceDate", "invoiceID", "returnID", "draftID", "saleType", and for
// stored bills "salesInvoiceNumber" and "posID" when the record has them.
// Compact bill: "salesItemizedData" only, rows grouped by invoice or draft ID.
class SalesDataNormalizeUtil {
public:
    static QJsonObject normalizePastMainSales(const QJsonObject &record);
    static QJsonObject normalizePastReturn(const QJsonObject &record);
    static QJsonObject normalizeDraftDataMainSales(const QJsonObject &record);
    static QJsonObject normalizePastSmallSales(const QJsonObject &record);
    static QJsonObject normalizeDraftDataSmallSales(const QJsonObject &record);

    // Why a stored record cannot be loaded, or nothing when it can: its
    // "medicineArray" and "paymentArray" must be lists of objects, a
    // quantity, price or amount a number or numeric text, a text value no
    // object or list, a payment amount a whole number.
    static std::optional<QString> unreadableReason(const QJsonObject &record);
};
