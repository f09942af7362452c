// The purchase invoice screen's side panel: the store's stored purchases of one day, by their
// invoice date or by the day they were stored.
#include "handlers.h"
#include "server.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {

const QString kInvoiceDate = QStringLiteral("Invoice Date");
const QString kUploadDate = QStringLiteral("Upload Date");

// The local day a purchase was stored: "createdAt" is written in UTC with its "Z"; the seed's
// purchases carry local times without a zone.
QDate storedDay(const QJsonObject &purchase)
{
    const QDateTime at = QDateTime::fromString(purchase.value(QLatin1String("createdAt")).toString(), Qt::ISODate);
    return at.isValid() ? at.toLocalTime().date() : QDate();
}

// The record as the panel reads it and the invoice loads it back for an edit: the stored
// purchase with its lines (each with its batch's "inventoryID") as "itemizedItems".
QJsonObject historyRecord(const QJsonObject &purchase, const QJsonObject &supplier)
{
    QJsonObject record = purchase;
    record.remove(QStringLiteral("purchaseInventory"));
    record.insert(QStringLiteral("itemizedItems"), purchase.value(QLatin1String("purchaseInventory")).toArray());
    record.insert(QStringLiteral("isAux"), purchase.value(QLatin1String("aux")).toBool(false));
    record.insert(QStringLiteral("createdTime"), purchase.value(QLatin1String("createdAt")).toString());
    record.insert(QStringLiteral("invoiceNetValue"), purchase.value(QLatin1String("invoiceAmount")).toDouble());
    record.insert(QStringLiteral("createdBy"), purchase.value(QLatin1String("createdBy")).toString());
    QJsonObject details{{QStringLiteral("supplierID"), purchase.value(QLatin1String("supplierID")).toString()},
                        {QStringLiteral("entityName"), purchase.value(QLatin1String("supplierName")).toString()}};
    for (const char *key : {"entityName", "gstin", "contactNo", "email", "city"}) {
        const QJsonValue value = supplier.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            details.insert(QLatin1String(key), value);
    }
    record.insert(QStringLiteral("supplierDetails"), details);
    if (!record.value(QLatin1String("additionalCosts")).isArray())
        record.insert(QStringLiteral("additionalCosts"), QJsonArray());
    return record;
}

// Form fields "date" (yyyy-MM-dd) and "dateType" ("Invoice Date" or "Upload Date"): the
// store's purchases of that day that are not deleted, in the order they were stored.
ApiReply getAllPurchaseDateWise(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString dayText = body.value(QLatin1String("date")).toString().trimmed();
    const QDate day = QDate::fromString(dayText, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw BadRequest(QStringLiteral("The field \"date\" must be a date as yyyy-MM-dd."));
    const QString dateType = body.value(QLatin1String("dateType")).toString().trimmed();
    if (dateType != kInvoiceDate && dateType != kUploadDate)
        throw BadRequest(QStringLiteral("The field \"dateType\" must be \"Invoice Date\" or \"Upload Date\"."));
    Database &db = request.db();
    QList<StoredDocument> purchases;
    for (StoredDocument &purchase : db.listByStore(Kind::Purchases, storeID)) {
        const QJsonObject &doc = purchase.doc;
        if (doc.value(QLatin1String("purchaseStatus")).toString() == QLatin1String("deleted"))
            continue;
        const bool matches = dateType == kInvoiceDate
                                 ? doc.value(QLatin1String("invoiceDate")).toString().left(10) == dayText
                                 : storedDay(doc) == day;
        if (matches)
            purchases.append(std::move(purchase));
    }
    std::stable_sort(purchases.begin(), purchases.end(), [](const StoredDocument &a, const StoredDocument &b) {
        const QDateTime x = QDateTime::fromString(a.doc.value(QLatin1String("createdAt")).toString(), Qt::ISODate);
        const QDateTime y = QDateTime::fromString(b.doc.value(QLatin1String("createdAt")).toString(), Qt::ISODate);
        return x.toMSecsSinceEpoch() < y.toMSecsSinceEpoch();
    });
    QHash<QString, QJsonObject> suppliers;
    QJsonArray records;
    for (const StoredDocument &purchase : std::as_const(purchases)) {
        const QString supplierID = purchase.doc.value(QLatin1String("supplierID")).toString();
        if (!suppliers.contains(supplierID)) {
            const auto supplier = supplierID.isEmpty() ? std::nullopt : db.getInStore(Kind::Suppliers, supplierID, storeID);
            suppliers.insert(supplierID, supplier ? supplier->doc : QJsonObject());
        }
        records.append(historyRecord(purchase.doc, suppliers.value(supplierID)));
    }
    return ApiReply::json(records);
}

} // namespace

void registerPurchaseHistoryHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getAllPurchaseDateWise/"), Methods::Post, Access::SessionAndStore,
                    getAllPurchaseDateWise);
}
