#pragma once

#include "core/models/dummy_batch_inventory.h"
#include "inventory/models/inventory_item.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>

class QWidget;

// REST calls of the inventory overview that other subsystems use.
class InventoryServices {
public:
    // The open negative stock of the SKUs: the reply's "inventory_details"
    // records of a 200; an empty list for any failure (logged).
    static QCoro::Task<QJsonArray> fetchCurrentNegativeInventory(QWidget *context, QStringList skuIDs);
    // One row of the negative-inventory adjustment from a negative-stock
    // record and the batch being brought in; quantity is in whole packs.
    static DummyBatchInventory setNegativeInventoryDataToDummyModel(const QJsonObject &record, const QString &batchNo,
                                                                    const QString &tablets, const QString &pack,
                                                                    double quantity);

    // The stock summary of a SKU ("getTotalInventoryByskuID/"). Catches nothing: no
    // reply, a reply that is not JSON or lacks the "result" record, and a transport
    // failure end the call with an error the caller handles.
    // A non-zero time-out bounds the wait.
    static QCoro::Task<InventoryItem> getInventoryByskuID(QString skuID, QWidget *context,
                                                          std::chrono::milliseconds timeout = {});
    // The item search of the inventory screens ("searchProductForSales/", ten results):
    // the decoded reply whatever its status ("result", "requestID"); an empty map when
    // sending or decoding fails (logged).
    static QCoro::Task<QJsonObject> searchProductForInventory(QString text, qint64 requestNumber, QWidget *context);
};
