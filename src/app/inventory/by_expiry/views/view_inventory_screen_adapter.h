#pragma once

#include <QList>
#include <QWidget>

namespace InventoryHome {
struct InventoryExpiry;
struct InventoryModel;
} // namespace InventoryHome

namespace InventoryByExpiry {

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

    int inventoryType() const { return m_inventoryType; }

private:
    int m_inventoryType = 0;
};

} // namespace InventoryByExpiry
