#pragma once

#include "core/utils/ordered_json_object.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

class QWidget;

// The REST requests of the add-inventory page. Each gives the decoded reply record of
// a 200 and nothing otherwise (a failing status, a body that is not a JSON record, no
// response at all), logging the failure; the item search gives the reply whatever
// its status and an empty map on failure.
class AddInventoryServices {
public:
    // POST "saveExcelLocalFormat/" with the column-format record.
    static QCoro::Task<std::optional<QJsonObject>> saveExcelFormatsService(OrderedJsonObject record, QWidget *context);
    // GET "getExcelFormat/": {"excelFormats": [records]}.
    static QCoro::Task<std::optional<QJsonObject>> getExcelFormatsService(QWidget *context);
    // POST "saveInventoryDraft/" with the upload payload's JSON text: {"draftID"}.
    static QCoro::Task<std::optional<QJsonObject>> saveInventoryDraftService(QString payloadJson, QWidget *context);
    // POST "getInventoryDrafts/" with no form fields: {"drafts": [{"draftID", "inventoryData"}]}.
    static QCoro::Task<std::optional<QJsonObject>> getInventoryDraftsService(QWidget *context);
    // POST "searchProductForSales/" for ten hits: {"result", "requestID"}.
    static QCoro::Task<QJsonObject> searchProductForInventoryService(QString text, qint64 requestNumber,
                                                                     QWidget *context);
};
