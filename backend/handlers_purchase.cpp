// Purchase invoices and their drafts.
#include "handlers.h"
#include "server.h"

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
    server.addRoute(QStringLiteral("/getSupplierByID/"), Methods::Post, Access::SessionAndStore, getSupplierByID);
    server.addRoute(QStringLiteral("/get_suppliers/"), Methods::Post, Access::SessionAndStore, getSuppliers);
    server.addRoute(QStringLiteral("/getInventoryTransferableStores/"), Methods::Get, Access::SessionAndStore,
                    getInventoryTransferableStores);
}
