#pragma once

#include "core/models/dummy_batch_inventory.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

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
};
