// The main-sales drafts list of a store and deleting a draft.
#include "handlers.h"
#include "server.h"

namespace {

const QString kSalesDraft = QStringLiteral("sales");

// Every main-sales draft of the store, oldest first.
ApiReply getSalesDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonArray drafts;
    for (const StoredDocument &draft : request.db().listByStore(Kind::Drafts, storeID))
        if (draft.kind == kSalesDraft)
            drafts.append(draft.doc);
    return ApiReply::json(QJsonObject{{QStringLiteral("drafts"), drafts}});
}

ApiReply deleteMainSalesDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    if (request.isFormBody() || request.isMultipartBody())
        throw BadRequest(QStringLiteral("The request body must be JSON text."));
    const QString draftID = requireText(request.bodyObject(), QStringLiteral("draftID")).trimmed();
    Database &db = request.db();
    db.transaction([&] {
        const auto draft = db.getInStore(Kind::Drafts, draftID, storeID);
        // A purchase or compact-sales draft of the same ID is not this path's to delete.
        if (!draft || draft->kind != kSalesDraft)
            throw NotFound(QStringLiteral("Draft not found"));
        db.remove(Kind::Drafts, draftID, storeID);
    });
    return ApiReply::json(
        QJsonObject{{QStringLiteral("message"), QStringLiteral("Draft deleted successfully")},
                    {QStringLiteral("draftID"), draftID}});
}

} // namespace

void registerSalesDraftHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/getSalesDrafts/"), Methods::Get, Access::SessionAndStore, getSalesDrafts);
    server.addRoute(QStringLiteral("/deleteMainSalesDrafts/"), Methods::Post, Access::SessionAndStore,
                    deleteMainSalesDrafts);
}
