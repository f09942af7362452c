#pragma once

#include "core/models/dummy_batch_inventory.h"
#include "core/network/http_response.h"
#include "inventory/models/inventory_item.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// What the inventory calls of purchase, which stands above it: set by the root at start.
struct InventoryPurchaseHooks {
    // The supplier record ("gst", "entityName") of {"supplierID": ID}; an empty map when
    // it cannot be had.
    std::function<QCoro::Task<QJsonObject>(QJsonObject query, QWidget *context)> getSupplierByID;
    // Puts a stored purchase-list entry into the purchase list held in memory.
    std::function<void(const QJsonObject &entry)> updatePurchaseListUI;
    // The store's supplier maps as "get_suppliers/" gives them; nothing when it cannot
    // be had.
    std::function<QCoro::Task<std::optional<QJsonValue>>(QWidget *context)> getSuppliersService;
    // The SKUs of imported names ({"bill_products", "supplierID"} as JSON text): a list
    // aligned with "bill_products"; nothing when it cannot be had.
    std::function<QCoro::Task<std::optional<QJsonArray>>(QString bodyJson, QWidget *context)>
        getPurchaseMappingService = {};
    // Column letters as a 0-based index; nothing for a text that is not letters.
    std::function<std::optional<int>(const QString &letters)> getExcelIndex = {};
    // The supplier ID chosen on the purchase invoice; empty when none.
    std::function<QString()> selectedSupplierID = {};
};

// What "handlePurchaseReturnFromInventory/" tells the user: the message and whether
// it is a success, the warnings bar shown before it, the log lines.
struct ReturnListOutcome {
    bool success = false;
    QString message;
    QString warning; // shown before the message; empty: none
    QStringList logLines;
};

// REST calls of the inventory overview that its screens and other subsystems use.
class InventoryServices {
public:
    using Timeout = std::chrono::milliseconds;

    static void setPurchaseHooks(InventoryPurchaseHooks hooks);
    static const InventoryPurchaseHooks &purchaseHooks();

    // The open negative stock of the SKUs: the reply's "inventory_details"
    // records of a 200; an empty list for any failure (logged).
    static QCoro::Task<QJsonArray> fetchCurrentNegativeInventory(QWidget *context, QStringList skuIDs);
    // One row of the negative-inventory adjustment from a negative-stock
    // record and the batch being brought in; quantity is in whole packs.
    static DummyBatchInventory setNegativeInventoryDataToDummyModel(const QJsonObject &record, const QString &batchNo,
                                                                    const QString &tablets, const QString &pack,
                                                                    double quantity);

    // Saves a new batch of one SKU ("skuID", "batchNo", "pack" texts, "quantity"),
    // settling the SKU's open negative stock first when it has some: the adjustment
    // dialog is awaited. The saved batch's ID; nothing when the dialog was dismissed or
    // the save failed. A row whose fields have the wrong kind throws before anything is
    // sent.
    static QCoro::Task<std::optional<QString>> reviewNegativeInventory(QJsonObject row, QWidget *context,
                                                                       double dialogWidth = 0);
    // The adjustment dialog's submit: the rows' entries as adjustments, saved with the
    // batch. The saved batch's ID, nothing when the save failed.
    static QCoro::Task<std::optional<QString>> onSubmitNegativeInventoryFromEditInventory(QJsonArray rows,
                                                                                          QWidget *context);
    // The adjustments the review rows' entries make (empty entries read as "0").
    static QJsonArray collectAdjustments();

    // The stock summary of a SKU ("getTotalInventoryByskuID/"). Catches nothing: no
    // reply, a reply that is not JSON or lacks the "result" record, and a transport
    // failure end the call with an error the caller handles.
    // A non-zero time-out bounds the wait.
    static QCoro::Task<InventoryItem> getInventoryByskuID(QString skuID, QWidget *context, Timeout timeout = {});
    // The stock of several SKUs: the reply's "result" keyed by SKU ID. Catches nothing.
    static QCoro::Task<QJsonObject> getInventoryByskuIDList(QStringList skuIDs, QWidget *context,
                                                            bool isAllInventory);
    // The SKU record ("result"); nothing on any failure.
    static QCoro::Task<std::optional<QJsonValue>> getSkuDetailsBySkuId(QWidget *context, QString skuID);
    // The response of a 200 (the caller reads its body); nothing otherwise.
    static QCoro::Task<std::optional<HttpResponse>> changeInventoryStatus(QJsonArray rows, QWidget *context);
    // The saved batch's "inventoryID" of a 200; nothing otherwise.
    static QCoro::Task<std::optional<QString>> editInventory(QJsonArray rows, QJsonArray adjustments,
                                                             QWidget *context);
    // The response whatever its status; nothing when it could not be sent.
    static QCoro::Task<std::optional<HttpResponse>> upsertInventory(QJsonArray rows, QJsonArray adjustments,
                                                                    QString draftID, QWidget *context);
    // The decoded reply of a 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonValue>> updateDiscountDetails(QWidget *context, QJsonObject body);
    // Looks up the supplier, stores the entry and hands the stored one to the purchase
    // list; returns nothing in every case (failures are logged).
    static QCoro::Task<void> updatePurchaseList(QJsonObject item, QWidget *context);
    // The decoded reply of a 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonValue>> savePurchaseDraftFromInventoryService(QJsonObject draft,
                                                                                       QWidget *context);
    // Puts batches on return to their suppliers and tells the user how it went: whether
    // any was put on return.
    static QCoro::Task<bool> updateReturnListBatch(QJsonObject request, QWidget *context);
    // What a decoded return reply tells. Throws std::runtime_error when a value has the
    // wrong kind.
    static ReturnListOutcome returnListOutcome(const QJsonObject &reply);

    // The item search of the inventory screens ("searchProductForSales/", ten results):
    // the decoded reply whatever its status ("result", "requestID"); an empty map when
    // sending or decoding fails (logged).
    static QCoro::Task<QJsonObject> searchProductForInventory(QString text, qint64 requestNumber, QWidget *context);
    // The request of that search: the decoded reply record whatever its status. Throws
    // when it cannot be sent or the reply is not a JSON record.
    static QCoro::Task<QJsonObject> postProductSearch(QString text, qint64 requestNumber, QWidget *context);

    // The home's summaries: the decoded reply of a 200, an empty map otherwise.
    static QCoro::Task<QJsonObject> getTotalInventory(QWidget *context, Timeout timeout = {});
    static QCoro::Task<QJsonObject> getExpiredInventoryDetails(QWidget *context, Timeout timeout = {});
    static QCoro::Task<QJsonObject> getSlowMovingInventoryDetails(QWidget *context, Timeout timeout = {});
    // The stock by month of expiry, parsed on a worker; an empty list on any failure.
    static QCoro::Task<QList<InventoryItem>> getInventoryByExpiry(QWidget *context, Timeout timeout = {});
    // The months of a "getInventoryByExpiry/" reply in its order; an entry that is not a
    // record is skipped and named in skipped. Touches no shared state, so it runs on a
    // worker. Throws std::runtime_error when the text is not JSON or has no "result" record.
    static QList<InventoryItem> parseInventoryData(const QByteArray &reply, QStringList *skipped = nullptr);

    // The name of an inventory status code text; empty for any other text.
    static QString getTextForValue(const QString &code);
    // A 300-wide choice over the status codes showing their names; choosing one calls
    // onChanged with its code and then shows it.
    static QWidget *buildCustomDropdown(const QStringList &values, std::function<void(const QString &)> onChanged,
                                        const QString &selected, QWidget *parent = nullptr);
};
