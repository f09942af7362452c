#pragma once

#include "core/calculations/money.h"

#include <QJsonObject>
#include <QString>

// What one row of the purchase history reads from a stored purchase as the
// server sends it; every other key goes untouched to the invoice loader.
class PurchaseHistoryRecord {
public:
    static inline const QString kInvoiceDate = QStringLiteral("Invoice Date");
    static inline const QString kUploadDate = QStringLiteral("Upload Date");

    // "invoiceNetValue" plus the "amount" of every map of "additionalCosts"
    // (a number, or text that reads as one; anything else counts 0).
    static Money amount(const QJsonObject &record);
    // The local time of "createdTime" as "HH:mm AP"; empty when unreadable.
    static QString time(const QJsonObject &record);
    // The local day of "createdTime" as yyyy-MM-dd; empty when unreadable.
    static QString uploadDate(const QJsonObject &record);
    static QString supplierName(const QJsonObject &record);
    static QString paymentStatus(const QJsonObject &record);
    static QString invoiceNo(const QJsonObject &record);
    static QString createdBy(const QJsonObject &record);
    // The fourth line: the date the list is not filtered by.
    static QString otherDateLine(const QJsonObject &record, const QString &filterMode);
    // "3 items".
    static QString itemsLine(const QJsonObject &record);
    // The stored lines carry their batch ("inventoryID"), so an update can
    // name them; without it the purchase can only be looked at.
    static bool hasInventoryIDs(const QJsonObject &record);
    static bool isClicked(const QJsonObject &record);
};
