#pragma once

#include "inventory/by_expiry/models/inventory_model.h"
#include "inventory/by_expiry/views/inventory_table.h"

#include <QList>
#include <QWidget>

namespace InventoryHome {
struct InventoryExpiry;
struct InventoryModel;
} // namespace InventoryHome

namespace InventoryByExpiry {

class ViewInventoryScreen;

// The page the inventory home pushes for one of its cards or months: it turns
// the entry's rows into the table's own records once, so later changes of the
// home data never reach an open table. inventoryType: 0 a month of expiry,
// 1 current, 2 expired, 3 expiring this month, 4 slow moving.
class ViewInventoryScreenAdapter : public QWidget {
    Q_OBJECT
public:
    ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                               const QList<InventoryHome::InventoryModel> &rows, int inventoryType,
                               QWidget *parent = nullptr);
    ViewInventoryScreenAdapter(const InventoryHome::InventoryExpiry &entry,
                               const QList<InventoryHome::InventoryModel> &rows, int inventoryType,
                               InventoryTableActions actions, QWidget *parent = nullptr);

    int inventoryType() const { return m_inventoryType; }
    ViewInventoryScreen *screen() const { return m_screen; }

    // The home's rows as new table records, one each, in order; the rows are not
    // changed and the records start unticked and read-only.
    static QList<InventoryRecordPtr> _convertList(const QList<InventoryHome::InventoryModel> &rows);
    // One home row as a record: what InventoryModel::fromJson reads from rowMap(row).
    static InventoryModel recordOf(const InventoryHome::InventoryModel &row);
    // The map of one home row, as the record's reader takes it.
    static QVariantMap rowMap(const InventoryHome::InventoryModel &row);

private:
    int m_inventoryType = 0;
    ViewInventoryScreen *m_screen = nullptr;
};

} // namespace InventoryByExpiry
