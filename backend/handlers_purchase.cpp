// Purchase invoices and their drafts.
#include "bill_checks.h"
#include "handlers.h"
#include "server.h"

#include <QDateTime>
#include <QJsonArray>
#include <optional>

namespace {

const QString kPurchaseDraft = QStringLiteral("purchase");

// A draft whose purchase was stored, or that the user discarded, is closed: it leaves the store's drafts.
ApiReply updatePurchaseDraftStatus(ApiRequest &request)
{
    const QJsonObject body = request.bodyObject();
    const QString draftID = requireText(body, QStringLiteral("draftID")).trimmed();
    const QString invoiceNo = optionalText(body, QStringLiteral("invoiceNo"));
    Database &db = request.db();
    const QString storeID = request.requireStore();
    const auto draft = db.getInStore(Kind::Drafts, draftID, storeID);
    if (!draft || draft->kind != kPurchaseDraft)
        throw NotFound(QStringLiteral("Draft not found"));
    db.remove(Kind::Drafts, draftID, storeID);
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Draft status updated successfully")},
                                      {QStringLiteral("draftID"), draftID},
                                      {QStringLiteral("invoiceNo"), invoiceNo},
                                      {QStringLiteral("status"), QStringLiteral("closed")}});
}

// A purchase draft record as the drafts list and the draft fetch give it: the supplier's name
// under "supplier_name" and the lines under "line_items".
QJsonObject draftRecord(const StoredDocument &draft)
{
    QJsonObject doc = draft.doc;
    if (!doc.contains(QLatin1String("supplier_name")))
        doc.insert(QStringLiteral("supplier_name"), doc.value(QLatin1String("supplierName")).toString());
    doc.remove(QStringLiteral("supplierName"));
    if (!doc.contains(QLatin1String("line_items")))
        doc.insert(QStringLiteral("line_items"), doc.value(QLatin1String("lineItems")).toArray());
    doc.remove(QStringLiteral("lineItems"));
    doc.insert(QStringLiteral("draftID"), draft.id);
    return doc;
}

QString newPurchaseDraftID(Database &db)
{
    QString id;
    qint64 n = db.count(Kind::Drafts);
    do
        id = QStringLiteral("PDR-%1").arg(++n, 4, 10, QLatin1Char('0'));
    while (db.get(Kind::Drafts, id));
    return id;
}

// An empty form: {"drafts": [...]}, the store's open purchase drafts.
ApiReply getPurchaseDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray drafts;
    for (const StoredDocument &draft : request.db().listByStore(Kind::Drafts, storeID))
        if (draft.kind == kPurchaseDraft)
            drafts.append(draftRecord(draft));
    return ApiReply::json(QJsonObject{{QStringLiteral("drafts"), drafts}});
}

// {"draftID"}: the store's purchase draft.
ApiReply getPurchaseDraftById(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString draftID = requireText(request.jsonBodyObject(), QStringLiteral("draftID")).trimmed();
    const auto draft = request.db().getInStore(Kind::Drafts, draftID, storeID);
    if (!draft || draft->kind != kPurchaseDraft)
        throw NotFound(QStringLiteral("Draft not found"));
    return ApiReply::json(draftRecord(*draft));
}

// The draft document of the invoice screen: an empty "draftID" makes a new draft of type
// "purchaseCustomSave"; a given one updates that draft and keeps its type. The reply is the
// record with "supplierName" and the five header values as text.
ApiReply savePurchaseDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QString where = QStringLiteral("the draft");
    const QJsonValue lines = body.value(QLatin1String("lineItems"));
    if (!lines.isArray())
        throw BadRequest(QStringLiteral("The field \"lineItems\" must be a list."));
    for (const QJsonValue &line : lines.toArray())
        if (!line.isObject())
            throw BadRequest(QStringLiteral("Each entry of \"lineItems\" must be an object."));
    Database &db = request.db();
    QString draftID = optionalText(body, QStringLiteral("draftID")).trimmed();
    QString draftType = QStringLiteral("purchaseCustomSave");
    QString createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    db.transaction([&] {
        if (!draftID.isEmpty()) {
            const auto old = db.getInStore(Kind::Drafts, draftID, storeID);
            if (!old || old->kind != kPurchaseDraft)
                throw NotFound(QStringLiteral("Draft not found"));
            draftType = old->doc.value(QLatin1String("draftType")).toString(draftType);
            createdAt = old->doc.value(QLatin1String("createdAt")).toString(createdAt);
        } else {
            draftID = newPurchaseDraftID(db);
        }
        QJsonObject doc;
        for (const char *key : {"gstin", "invoiceDate", "invoiceNo", "supplierID", "supplierName", "paymentType"})
            doc.insert(QLatin1String(key), BillChecks::textField(body, QLatin1String(key), where));
        doc.insert(QStringLiteral("additionalCosts"), body.value(QLatin1String("additionalCosts")).toArray());
        doc.insert(QStringLiteral("line_items"), lines.toArray());
        doc.insert(QStringLiteral("draftType"), draftType);
        doc.insert(QStringLiteral("storeID"), storeID);
        doc.insert(QStringLiteral("createdAt"), createdAt);
        doc.insert(QStringLiteral("draftID"), draftID);
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kPurchaseDraft, doc});
    });
    QJsonObject reply = draftRecord(*db.getInStore(Kind::Drafts, draftID, storeID));
    reply.insert(QStringLiteral("supplierName"), reply.take(QStringLiteral("supplier_name")).toString());
    return ApiReply::json(reply);
}

// {"supplierID"}: the store's supplier, or {} for one it does not have.
ApiReply getSupplierByID(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString supplierID = optionalText(request.bodyObject(), QStringLiteral("supplierID")).trimmed();
    const auto supplier = supplierID.isEmpty() ? std::nullopt : request.db().getInStore(Kind::Suppliers, supplierID, storeID);
    return ApiReply::json(supplier ? supplier->doc : QJsonObject());
}

// An empty form: the store's suppliers, as a bare list of their records.
ApiReply getSuppliers(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray suppliers;
    for (const StoredDocument &supplier : request.db().listByStore(Kind::Suppliers, storeID)) {
        QJsonObject doc = supplier.doc;
        if (!doc.contains(QLatin1String("supplierID")))
            doc.insert(QStringLiteral("supplierID"), supplier.id);
        suppliers.append(doc);
    }
    return ApiReply::json(suppliers);
}

// ?entityID=: the other stores of the signed-in store's business, which stock can go to.
ApiReply getInventoryTransferableStores(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    Database &db = request.db();
    const auto store = db.get(Kind::Stores, storeID);
    const QString entityID = request.queryValue(QStringLiteral("entityID")).trimmed();
    QJsonArray stores;
    if (store && !entityID.isEmpty() && store->entityID == entityID)
        for (const StoredDocument &other : db.listByEntity(Kind::Stores, entityID))
            if (other.id != storeID)
                stores.append(QJsonObject{{QStringLiteral("storeID"), other.id},
                                          {QStringLiteral("storeName"), other.doc.value(QLatin1String("storeName"))},
                                          {QStringLiteral("storeBranch"), other.doc.value(QLatin1String("storeBranch"))}});
    return ApiReply::json(QJsonObject{{QStringLiteral("stores"), stores}});
}

} // namespace

void registerPurchaseHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/updatePurchaseDraftStatus/"), Methods::Post, Access::SessionAndStore,
                    updatePurchaseDraftStatus, RoleRule{QStringLiteral("purchase"), QStringLiteral("close a purchase draft")});
    server.addRoute(QStringLiteral("/getPurchaseDrafts/"), Methods::Post, Access::SessionAndStore, getPurchaseDrafts);
    server.addRoute(QStringLiteral("/getPurchaseDraftById/"), Methods::Post, Access::SessionAndStore,
                    getPurchaseDraftById);
    server.addRoute(QStringLiteral("/savePurchaseDraft/"), Methods::Post, Access::SessionAndStore, savePurchaseDraft,
                    RoleRule{QStringLiteral("purchase"), QStringLiteral("save a purchase draft")});
    server.addRoute(QStringLiteral("/getSupplierByID/"), Methods::Post, Access::SessionAndStore, getSupplierByID);
    server.addRoute(QStringLiteral("/get_suppliers/"), Methods::Post, Access::SessionAndStore, getSuppliers);
    server.addRoute(QStringLiteral("/getInventoryTransferableStores/"), Methods::Get, Access::SessionAndStore,
                    getInventoryTransferableStores);
}
