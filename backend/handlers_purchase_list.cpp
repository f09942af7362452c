// The store's purchase list: its entries (stored by "updatePurchaseList/"), their status
// changes, and a supplier group of the purchase order turned into a purchase draft.
#include "bill_checks.h"
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// Both sub-kinds are stored under Kind::Drafts, so code that reads drafts there must check the
// record's kind before it treats one as a list entry or a purchase draft.
const QString kListKind = QStringLiteral("purchaseList");
const QString kPurchaseDraftKind = QStringLiteral("purchase");

// The store is part of the ID, so two stores can list the same SKU: "S1:K9" and "S2:K9" are
// separate entries. The status change finds entries by this ID alone, so an entry stored under
// another form would be passed over.
QString entryID(const QString &storeID, const QString &skuID)
{
    return storeID + QLatin1Char(':') + skuID;
}

// {"purchase_list": the store's purchase-list entries, "draft_sku_ids": the SKUs on the
// lines of its open purchase drafts, each once}.
ApiReply getPurchaseList(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray list;
    QStringList draftSkus;
    QSet<QString> seen;
    for (const StoredDocument &draft : request.db().listByStore(Kind::Drafts, storeID)) {
        if (draft.kind == kListKind) {
            list.append(draft.doc);
            continue;
        }
        if (draft.kind != kPurchaseDraftKind)
            continue;
        // Drafts hold their lines under one of two spellings; savePurchaseListGroupDraft writes
        // "line_items". Presence decides, so an empty "line_items" wins over a filled "lineItems".
        // A value that is not a list gives no lines.
        const QJsonValue lines = draft.doc.contains(QLatin1String("line_items")) ? draft.doc.value(QLatin1String("line_items"))
                                                                                 : draft.doc.value(QLatin1String("lineItems"));
        for (const QJsonValue &line : lines.toArray()) {
            const QString skuID = NumberText::textOf(line.toObject().value(QLatin1String("skuID"))).trimmed();
            // The set answers whether a SKU was met before, while the list keeps the order of
            // first appearance. Lines K2, K1, K2 give K2, K1.
            if (!skuID.isEmpty() && !seen.contains(skuID)) {
                seen.insert(skuID);
                draftSkus.append(skuID);
            }
        }
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("purchase_list"), list},
                                      {QStringLiteral("draft_sku_ids"), QJsonArray::fromStringList(draftSkus)}});
}

// {"skuIDs": [...], "status"}: each listed entry of the store takes the status; "Deleted"
// removes it. SKUs without an entry are passed over. {"success": true, "updated": n}.
ApiReply updatePurchaseListStatus(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QString status = BillChecks::textField(body, QStringLiteral("status"), QStringLiteral("the request"), false);
    // The match is exact, including upper and lower case, so "buynow" is refused.
    static const QSet<QString> known{QStringLiteral("BuyNow"), QStringLiteral("BuyLater"),
                                     QStringLiteral("MovedToPurchaseOrder"), QStringLiteral("Deleted"),
                                     QStringLiteral("PO")};
    if (!known.contains(status))
        throw BadRequest(QStringLiteral("Unknown status \"%1\".").arg(status));
    const QJsonValue ids = body.value(QLatin1String("skuIDs"));
    if (!ids.isArray())
        throw BadRequest(QStringLiteral("The field \"skuIDs\" must be a list."));
    // The whole ID list is checked before the transaction starts, so one entry that is not a text
    // refuses the request with nothing changed.
    QStringList skuIDs;
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString())
            throw BadRequest(QStringLiteral("Each entry of \"skuIDs\" must be a text."));
        skuIDs.append(id.toString());
    }
    Database &db = request.db();
    int updated = 0;
    // Taken once, so the entries changed by one request carry the same time.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    db.transaction([&] {
        for (const QString &skuID : skuIDs) {
            const QString id = entryID(storeID, skuID);
            std::optional<StoredDocument> entry = db.getInStore(Kind::Drafts, id, storeID);
            // Other drafts share this storage, so the kind is checked as well as the ID; otherwise
            // a matching ID could change or remove a purchase draft.
            if (!entry || entry->kind != kListKind)
                continue;
            // Counted before the branch, so removals are included. A SKU given twice with a status
            // such as "BuyLater" is written twice and counted twice.
            ++updated;
            if (status == QLatin1String("Deleted")) {
                db.remove(Kind::Drafts, id, storeID);
                continue;
            }
            entry->doc.insert(QStringLiteral("status"), status);
            entry->doc.insert(QStringLiteral("updatedAt"), now);
            db.put(Kind::Drafts, *entry);
        }
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("updated"), updated}});
}

} // namespace

// Tells a supplier group from other draft bodies by its keys alone: "line_items" and "status"
// present, "lineItems" absent. The values may still be wrong in type; savePurchaseListGroupDraft
// checks the lines itself.
bool isPurchaseListGroupDraft(const QJsonObject &body)
{
    return body.contains(QLatin1String("line_items")) && body.contains(QLatin1String("status"))
        && !body.contains(QLatin1String("lineItems"));
}

// The group's draft: a new purchase draft of type "purchaseList" (so not a custom save),
// with the group's supplier and line items.
ApiReply savePurchaseListGroupDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = request.jsonBodyObject();
    const QString where = QStringLiteral("the draft");
    const QJsonValue lines = body.value(QLatin1String("line_items"));
    if (!lines.isArray())
        throw BadRequest(QStringLiteral("The field \"line_items\" must be a list."));
    for (const QJsonValue &line : lines.toArray())
        if (!line.isObject())
            throw BadRequest(QStringLiteral("Each entry of \"line_items\" must be an object."));
    QJsonObject doc;
    // The draft is built from named fields rather than copied from the body, so further keys that
    // the caller sends are not stored.
    for (const char *key : {"supplierID", "supplier_name", "GSTIN", "status", "invoiceDate", "invoiceNo"})
        doc.insert(QLatin1String(key), BillChecks::textField(body, QLatin1String(key), where));
    // The same number is kept under both spellings, so a reader of either key finds it.
    doc.insert(QStringLiteral("gstin"), doc.value(QLatin1String("GSTIN")));
    doc.insert(QStringLiteral("line_items"), lines.toArray());
    // This marks where the draft came from and is not the record's kind. The record is stored
    // below as a purchase draft, so getPurchaseList reports its SKUs in "draft_sku_ids" and does
    // not list it as an entry.
    doc.insert(QStringLiteral("draftType"), kListKind);
    doc.insert(QStringLiteral("storeID"), storeID);
    doc.insert(QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    Database &db = request.db();
    QString draftID;
    db.transaction([&] {
        // The ID is picked in the same transaction that stores the draft, so no other write can
        // take it in between. The outer variable is filled here, and the document returned already
        // carries the ID.
        draftID = db.unusedId(Kind::Drafts, QStringLiteral("PDR"));
        doc.insert(QStringLiteral("draftID"), draftID);
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kPurchaseDraftKind, doc});
    });
    return ApiReply::json(doc);
}

// The status change has a role rule; reading the list asks just for a session and a store.
void registerPurchaseListHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/get_purchase_list/"), Methods::Get, Access::SessionAndStore, getPurchaseList);
    server.addRoute(QStringLiteral("/updatePurchaseListStatus/"), Methods::Post, Access::SessionAndStore,
                    updatePurchaseListStatus,
                    RoleRule{QStringLiteral("inventory"), QStringLiteral("change the purchase list"), {QStringLiteral("purchase")}});
}
