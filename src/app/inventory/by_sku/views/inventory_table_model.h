#pragma once

#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/views/inventory_table_cells.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

namespace InventoryBySku {

// The grid's columns: the navigable ones with the gap after the supplier.
// The grid shows the keyboard's columns in their order, with one empty spacer
// column between the supplier and the batch.
inline constexpr int kInventoryGapColumn = int(InventoryTableCol::batch);
inline constexpr int kInventoryColumnCount = int(InventoryTableCol::returnButton) + 2;

// The displayed rows of the edit-by-SKU controller as a table. Editing a cell writes
// the row's own text and runs its handler, so the margin and prices follow at once.
class InventoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A sales cell's price line, under its discount.
    static constexpr int PriceRole = Qt::UserRole + 1;
    // Whether the cell's text is drawn grey (a locked figure of the dummy batch).
    static constexpr int GreyRole = Qt::UserRole + 2;

    explicit InventoryTableModel(InventoryController *controller, QObject *parent = nullptr);

    static int columnOf(InventoryTableCol col);
    static std::optional<InventoryTableCol> navColumnOf(int column);
    static bool isTextColumn(InventoryTableCol col);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    InventoryController *controller() const { return m_controller; }
    RowPtr rowAt(int row) const;
    // Whether the cell takes keys: present, and not locked by the dummy batch.
    bool canFocus(const InventoryTableCellRef &cell) const;
    // Whether the cell can be edited now (its text, box or choice).
    bool isEditable(int row, InventoryTableCol col) const;
    // The same for a row, given whether the SKU sells loose.
    static bool isEditableCell(const InventoryEditRowData &row, InventoryTableCol col, bool skuSellsLoose);
    static bool canFocusCell(const InventoryEditRowData &row, InventoryTableCol col, bool skuSellsLoose);

    static bool isDummyBatch(const InventoryEditRowData &row);
    static bool isSupplierMissing(const InventoryEditRowData &row);
    static bool isItemExpired(const InventoryEditRowData &row);
    // The name of a status code, "Unknown" for a code not in the list.
    static QString statusName(int code);
    // A price text read as a number, with one decimal (0.0 when it is none).
    static QString priceText(const QString &price);

    // The supplier of the row was just picked; its text changes leave the ID alone.
    void setSupplierJustSelected(const RowPtr &row, bool value);
    bool supplierJustSelected(const RowPtr &row) const { return m_justSelected.contains(row.get()); }

    // Brings the rows up to the controller's: a new list resets, the same list redraws.
    void follow();

private:
    QString &textOf(InventoryEditRowData &row, InventoryTableCol col) const;
    void rowChanged(int row);

    QPointer<InventoryController> m_controller;
    QList<RowPtr> m_rows;
    QSet<const InventoryEditRowData *> m_justSelected;
};

} // namespace InventoryBySku
