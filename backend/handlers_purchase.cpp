// Purchase invoices and their drafts.
#include "handlers.h"
#include "server.h"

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

} // namespace

void registerPurchaseHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/updatePurchaseDraftStatus/"), Methods::Post, Access::SessionAndStore,
                    updatePurchaseDraftStatus, RoleRule{QStringLiteral("purchase"), QStringLiteral("close a purchase draft")});
}
