/*
 * Carries a return draft between JSON and its model, and reduces it to the figures a drafts row
 * shows. Reading and writing use the same seven keys, so a key renamed on one side must be renamed
 * on the other.
 */
#include "purchase/models/purchase_return_draft_model.h"

#include "core/utils/json_values.h"
#include "widgets/drafts/draft_row_info.h"

#include <QJsonValue>

PurchaseReturnDraftModel PurchaseReturnDraftModel::fromJson(const QJsonObject &json)
{
    PurchaseReturnDraftModel model;
    model.draftID = jsonText(json.value(QStringLiteral("draftID")));
    model.supplierName = jsonText(json.value(QStringLiteral("supplierName")));
    model.returnNo = jsonText(json.value(QStringLiteral("returnNo")));
    model.returnDate = jsonText(json.value(QStringLiteral("returnDate")));
    model.draftType = jsonText(json.value(QStringLiteral("draftType")));
    model.itemCount = jsonCount(json.value(QStringLiteral("itemCount")));
    model.returnAmount = jsonNumber(json.value(QStringLiteral("returnAmount")));
    return model;
}

QJsonObject PurchaseReturnDraftModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("draftID"), draftID},
        {QStringLiteral("supplierName"), supplierName},
        {QStringLiteral("returnNo"), returnNo},
        {QStringLiteral("returnDate"), returnDate},
        {QStringLiteral("draftType"), draftType},
        {QStringLiteral("itemCount"), itemCount},
        {QStringLiteral("returnAmount"), returnAmount},
    };
}

// The values are matched to the fields of DraftRowInfo by position, so their order here must
// follow that struct. The draft's ID, number and type are not passed on.
DraftRowInfo draftRowInfo(const PurchaseReturnDraftModel &draft)
{
    return {draft.supplierName, draft.itemCount, draft.returnAmount, draft.returnDate};
}
