#pragma once

#include "purchase/services/purchase_request.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <optional>

class QWidget;

// Return numbers and server-side drafts of purchase and expiry returns.
class PurchaseApiService {
public:
    // GET "getPurchaseReturnNumber/": the text of "returnId" on a 200; the empty
    // text otherwise (logged).
    QCoro::Task<QString> generateReturnNumber(QWidget *context);
    // "getPurchaseReturnDrafts/", an empty form: the decoded reply of a 200.
    QCoro::Task<std::optional<QJsonValue>> getPurchaseReturnDraftsService(QWidget *context);
    // "savePurchaseReturnDraft/", the draft document in its key order.
    QCoro::Task<std::optional<QJsonValue>> savePurchaseReturnDraftService(PurchaseRequest::OrderedJson document,
                                                                           QWidget *context);
    // "getPurchaseReturnDraftById/" {"draftID"}.
    QCoro::Task<std::optional<QJsonValue>> getPurchaseReturnDraftByIdService(QString draftID, QWidget *context);
    // "deletePurchaseReturnDraft/" {"draftID"}.
    QCoro::Task<std::optional<QJsonValue>> deletePurchaseReturnDraftService(QString draftID, QWidget *context);
};
