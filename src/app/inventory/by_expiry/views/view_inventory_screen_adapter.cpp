#include "inventory/by_expiry/views/view_inventory_screen_adapter.h"

#include "inventory/by_expiry/views/view_inventory_screen.h"
#include "inventory/home/models/inventory_home_model.h"
#include "inventory/home/models/inventory_model.h"

#include <QVBoxLayout>

namespace InventoryByExpiry {

namespace {
// Date, blank, time with milliseconds; the empty text for no date.
QString dateTimeText(const std::optional<QDateTime> &date)
{
    return date && date->isValid() ? date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}
} // namespace

ViewInventoryScreenAdapter::ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                                                       const QList<InventoryHome::InventoryModel> &rows,
                                                       int inventoryType, QWidget *parent)
    : ViewInventoryScreenAdapter(entry, rows, inventoryType, InventoryTableActions::defaults(), parent)
{
}

ViewInventoryScreenAdapter::ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                                                       const QList<InventoryHome::InventoryModel> &rows,
                                                       int inventoryType, InventoryTableActions actions,
                                                       QWidget *parent)
    : QWidget(parent), m_inventoryType(inventoryType)
{
    setObjectName(QStringLiteral("ViewInventoryScreenAdapter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_screen = new ViewInventoryScreen(InventoryExpiry{entry.month}, _convertList(rows), inventoryType,
                                       std::move(actions), this);
    layout->addWidget(m_screen);
}

QVariantMap ViewInventoryScreenAdapter::rowMap(const InventoryHome::InventoryModel &row)
{
    QVariantMap map;
    map.insert(QStringLiteral("inventoryID"), row.inventoryID ? QVariant(*row.inventoryID) : QVariant());
    map.insert(QStringLiteral("aux"), row.isAux ? 1 : 0);
    map.insert(QStringLiteral("purchaseDate"), dateTimeText(row.purchaseDate));
    map.insert(QStringLiteral("expiry"), dateTimeText(row.expiry));
    map.insert(QStringLiteral("quantityBulk"), qlonglong(row.quantityBulk));
    map.insert(QStringLiteral("quantityLoose"), qlonglong(row.quantityLoose));
    map.insert(QStringLiteral("supplier"),
               row.supplier ? QVariant(QVariantMap{{QStringLiteral("supplierID"), row.supplier->supplierID},
                                                   {QStringLiteral("entityName"), row.supplier->entityName}})
                            : QVariant());
    map.insert(QStringLiteral("sku"),
               row.sku ? QVariant(QVariantMap{{QStringLiteral("skuID"), row.sku->skuID},
                                              {QStringLiteral("medicine_name"), row.sku->medicine_name},
                                              {QStringLiteral("hsn"), row.sku->hsn}})
                       : QVariant());
    map.insert(QStringLiteral("pack"), row.pack);
    map.insert(QStringLiteral("batchNo"), row.batch);
    map.insert(QStringLiteral("mrp"), row.mrp);
    map.insert(QStringLiteral("pRate"), row.pRate);
    map.insert(QStringLiteral("gst"), row.gst);
    map.insert(QStringLiteral("status"), row.status);
    map.insert(QStringLiteral("inventoryStatus"), qlonglong(row.inventoryStatus));
    map.insert(QStringLiteral("effectivePurchasePrice"), row.effectivePurchasePrice);
    map.insert(QStringLiteral("margin"), row.margin);
    map.insert(QStringLiteral("regLoosePrice"), row.regLoosePrice);
    map.insert(QStringLiteral("regBulkPrice"), row.regBulkPrice);
    map.insert(QStringLiteral("preLoosePrice"), row.preLoosePrice);
    map.insert(QStringLiteral("preBulkPrice"), row.preBulkPrice);
    map.insert(QStringLiteral("regLooseDiscount"), row.regLooseDiscount);
    map.insert(QStringLiteral("regBulkDiscount"), row.regBulkDiscount);
    map.insert(QStringLiteral("preLooseDiscount"), row.preLooseDiscount);
    map.insert(QStringLiteral("preBulkDiscount"), row.preBulkDiscount);
    map.insert(QStringLiteral("sellLoose"), row.sellLoose);
    return map;
}

QList<InventoryRecordPtr> ViewInventoryScreenAdapter::_convertList(const QList<InventoryHome::InventoryModel> &rows)
{
    QList<InventoryRecordPtr> records;
    records.reserve(rows.size());
    for (const InventoryHome::InventoryModel &row : rows)
        records.append(InventoryRecordPtr::create(InventoryModel::fromJson(rowMap(row))));
    return records;
}

} // namespace InventoryByExpiry
