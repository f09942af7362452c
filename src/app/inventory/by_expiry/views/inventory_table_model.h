#pragma once

#include "inventory/by_expiry/models/inventory_model.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace InventoryByExpiry {

class InventoryController;

// The shown batches of an inventory table as rows of a QTableView: one row per
// record of the controller's shown list, read afresh each time it is drawn.
class InventoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Select,
        Aux,
        PurchaseDate,
        Supplier,
        ItemName,
        Pack,
        Batch,
        Expiry,
        Mrp,
        Quantity,
        Status,
        EffectivePrice,
        Margin,
        Sales,
        Actions,
        ColumnCount
    };
    // The record of a row, for the delegates.
    static constexpr int RecordRole = Qt::UserRole + 1;

    explicit InventoryTableModel(InventoryController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    InventoryRecordPtr recordAt(int row) const;
    int rowOf(const InventoryModel *record) const;
    // Tells the view that a row's figures changed (a discount typed).
    void rowChanged(int row);

    // The texts of the cells, as the row shows them.
    static QString cellText(const InventoryModel &record, Column column);
    // Packs and loose units joined by " | ", each with at least one decimal.
    static QString quantityText(const InventoryModel &record);

private:
    // Follows the controller: the same rows only redraw, other rows reset the view.
    void sync();

    QPointer<InventoryController> m_controller;
    QList<InventoryRecordPtr> m_rows;
};

} // namespace InventoryByExpiry
