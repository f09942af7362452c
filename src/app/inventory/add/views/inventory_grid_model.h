#pragma once

#include "inventory/add/views/inventory_grid_cells.h"

#include <QAbstractTableModel>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <optional>

class AddInventoryProvider;

namespace InventoryAdd {

class AddInventoryModel;

// The page's rows as the grid's table. Editing a cell writes the row's own text and
// runs its calculation, so the margin, prices and totals follow at once; the rows
// themselves stay plain records in the page.
class InventoryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The table's columns: the navigable ones with S.No., Pack and the delete button.
    enum Column {
        SNo,
        Aux,
        ItemName,
        Pack,
        PurchaseDate,
        Supplier,
        Batch,
        MfgDate,
        Expiry,
        QtyBulk,
        QtyLoose,
        Mrp,
        Status,
        EffPrice,
        Margin,
        RegLDisc,
        RegBDisc,
        PreLDisc,
        PreBDisc,
        Delete,
        ColumnCount
    };
    // A sales cell's price line, under its discount.
    static constexpr int PriceRole = Qt::UserRole + 1;
    // A cell that failed the last validation.
    static constexpr int FailedRole = Qt::UserRole + 2;

    InventoryGridModel(AddInventoryModel *page, AddInventoryProvider *provider, QObject *parent = nullptr);

    static int columnOf(InventoryGridCol col);
    static std::optional<InventoryGridCol> navColumnOf(int column);
    static bool isSalesColumn(int column) { return column >= RegLDisc && column <= PreBDisc; }
    static bool isDateColumn(int column) { return column == PurchaseDate || column == MfgDate || column == Expiry; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    AddInventoryModel *page() const;
    AddInventoryProvider *provider() const;
    // While a file's rows come in or a draft is saved no cell but Aux takes input.
    bool isReadOnly() const;
    bool showsDiscounts() const;
    bool hasCell(int row, InventoryGridCol col) const;

    // The cells that failed the last validation.
    void setFailedCells(const QList<InventoryGridCellRef> &cells);

    // Removes a row: its cells leave the table, the totals are worked out again.
    void removeRowAt(int row);
    // Brings the table up to the page's rows: rows added at the end are inserted, a
    // new list resets, the same rows redraw.
    void follow();

Q_SIGNALS:
    // A cell's edit changed the page's totals or a row's figures.
    void rowEdited(int row);

private:
    QString *textOf(InventoryRowData &row, int column) const;
    void rowChanged(int row);

    QPointer<AddInventoryModel> m_page;
    QPointer<AddInventoryProvider> m_provider;
    QVector<quint64> m_keys;
    QSet<QPair<quint64, int>> m_failed;
};

} // namespace InventoryAdd
