// What the purchase invoice screen asks while a clerk types an invoice: whether the chosen
// supplier's invoice number is stored already.
#include "bill_checks.h"
#include "handlers.h"
#include "server.h"

#include <QJsonObject>

namespace {

using BillChecks::textField;

const QString kDeletedStatus = QStringLiteral("deleted");

// {"supplierID", "invoiceNo", optional "purchaseID"}: {"isDuplicate", "message"}; true when a
// stored, not deleted purchase of that supplier in this store has that invoice number. The
// purchase being edited ("purchaseID") does not count against itself.
ApiReply checkDuplicatePurchaseInvoice(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.bodyObject();
    const QString where = QStringLiteral("the request");
    const QString supplierID = textField(body, QStringLiteral("supplierID"), where);
    const QString invoiceNo = textField(body, QStringLiteral("invoiceNo"), where);
    const QString purchaseID = textField(body, QStringLiteral("purchaseID"), where);
    if (supplierID.isEmpty() || invoiceNo.isEmpty())
        return ApiReply::json(QJsonObject{{QStringLiteral("isDuplicate"), false}, {QStringLiteral("message"), QString()}});
    const QList<QVariantMap> same = request.db().select(
        QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND json_extract(doc, '$.supplierID') = ? "
                       "AND json_extract(doc, '$.invoiceNo') = ? AND id <> ? "
                       "AND coalesce(json_extract(doc, '$.purchaseStatus'), '') <> ? LIMIT 1")
            .arg(QString::fromLatin1(tableName(Kind::Purchases))),
        // A null text binds as NULL, which no ID differs from.
        {storeID, supplierID, invoiceNo, purchaseID.isNull() ? QStringLiteral("") : purchaseID, kDeletedStatus});
    const bool duplicate = !same.isEmpty();
    return ApiReply::json(QJsonObject{
        {QStringLiteral("isDuplicate"), duplicate},
        {QStringLiteral("message"),
         duplicate ? QStringLiteral("Invoice number %1 already exists for this supplier.").arg(invoiceNo) : QString()}});
}

} // namespace

void registerPurchaseScreenHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/checkDuplicatePurchaseInvoice/"), Methods::Post, Access::SessionAndStore,
                    checkDuplicatePurchaseInvoice);
}
