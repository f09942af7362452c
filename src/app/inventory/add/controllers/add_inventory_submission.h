#pragma once

#include "core/utils/ordered_json_object.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class AddInventoryProvider;
class QWidget;

namespace InventoryAdd {
class AddInventoryModel;
struct InventoryRowData;

// What a submission and a draft save send: one batch record per row with a SKU, in
// grid order, and those rows' SKU IDs.
struct AddInventoryPayload {
    QList<OrderedJsonObject> inventoryData;
    QStringList skuIDsList;

    QJsonArray inventoryArray() const;
    // {"inventoryData": [...], "skuIDsList": [...]}, the records' keys in their order.
    QString toJsonText() const;
};

// Submitting the add-inventory grid: its rows as batch records, the SKUs' open
// negative stock reviewed through the adjustment dialog, the upload, and the page
// cleared after it.
class AddInventorySubmission {
public:
    // The batch record of one row, keys in the order the service is sent them.
    static OrderedJsonObject batchRecord(const InventoryRowData &row, const QString &draftID);
    static AddInventoryPayload arrangeInventoryDataToSubmit(const AddInventoryModel &page);

    // Submit: ignored while a submission runs; the rows checked (the provider keeps the
    // messages), then reviewed and uploaded with the provider busy. True when uploaded.
    static QCoro::Task<bool> submit(QPointer<AddInventoryProvider> provider, QWidget *context);
    // The SKUs' negative stock looked up and, when there is some, settled through the
    // adjustment dialog; true when the rows were uploaded.
    static QCoro::Task<bool> reviewNegativeInventory(QPointer<AddInventoryModel> page, QWidget *context);
    // The adjustment dialog's update: the settlements typed there uploaded with the rows.
    static QCoro::Task<bool> onSubmitPurchaseNegativeInventory(QPointer<AddInventoryModel> page,
                                                               QJsonArray inventoryData, QWidget *dialogContext);
    // One empty row, totals 0, no draft, no dismissed dialog; file, format and flags stay.
    static void clearAddInventoryPage(AddInventoryModel &page);
};

} // namespace InventoryAdd
