/*
 * Presents the page's rows to a table view and turns cell edits into changes of those rows. The
 * page owns the records; the model keeps only the row keys it last announced, and follow()
 * compares them with the page to choose between inserting, resetting and redrawing. An edit stores
 * the text in the row, runs the calculation belonging to the column and then redraws the whole
 * row, since other figures may have moved with it. Failed cells are remembered by row key, so a
 * mark stays with its row when others are removed.
 */
#include "inventory/add/views/inventory_grid_model.h"

#include "core/session/store_settings.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"

#include <QColor>

namespace InventoryAdd {

namespace {

using C = InventoryGridCol;

// Links table columns and keyboard columns both ways. S.No., Pack and Delete are left out on
// purpose of the lookup: navColumnOf() finds nothing for them, and the keyboard passes them by.
constexpr struct {
    int column;
    C col;
} kNavColumns[] = {{InventoryGridModel::Aux, C::aux},           {InventoryGridModel::ItemName, C::itemName},
                   {InventoryGridModel::PurchaseDate, C::purchaseDate}, {InventoryGridModel::Supplier, C::supplier},
                   {InventoryGridModel::Batch, C::batch},       {InventoryGridModel::MfgDate, C::mfgDate},
                   {InventoryGridModel::Expiry, C::expiry},     {InventoryGridModel::QtyBulk, C::qtyBulk},
                   {InventoryGridModel::QtyLoose, C::qtyLoose}, {InventoryGridModel::Mrp, C::mrp},
                   {InventoryGridModel::Status, C::status},     {InventoryGridModel::EffPrice, C::effPrice},
                   {InventoryGridModel::Margin, C::margin},     {InventoryGridModel::RegLDisc, C::regLDisc},
                   {InventoryGridModel::RegBDisc, C::regBDisc}, {InventoryGridModel::PreLDisc, C::preLDisc},
                   {InventoryGridModel::PreBDisc, C::preBDisc}};

// The default branch serves the premium bulk column, so callers must check isSalesColumn() first;
// any other column would get that price too.
const Money &priceOf(const InventoryRowData &row, int column)
{
    switch (column) {
    case InventoryGridModel::RegLDisc:
        return row.regLoosePrice;
    case InventoryGridModel::RegBDisc:
        return row.regBulkPrice;
    case InventoryGridModel::PreLDisc:
        return row.preLoosePrice;
    default:
        return row.preBulkPrice;
    }
}

} // namespace

InventoryGridModel::InventoryGridModel(AddInventoryModel *page, AddInventoryProvider *provider, QObject *parent)
    : QAbstractTableModel(parent), m_page(page), m_provider(provider)
{
    if (m_page)
        for (const InventoryRowData &row : m_page->itemsList())
            m_keys.append(row.rowKey);
}

AddInventoryModel *InventoryGridModel::page() const
{
    return m_page;
}

AddInventoryProvider *InventoryGridModel::provider() const
{
    return m_provider;
}

int InventoryGridModel::columnOf(InventoryGridCol col)
{
    for (const auto &entry : kNavColumns)
        if (entry.col == col)
            return entry.column;
    return -1;
}

std::optional<InventoryGridCol> InventoryGridModel::navColumnOf(int column)
{
    for (const auto &entry : kNavColumns)
        if (entry.column == column)
            return entry.col;
    return std::nullopt;
}

// Answers from m_keys and not from the page. The page may gain or lose rows before follow() runs,
// and a view must see the count change only between the begin and end calls.
int InventoryGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int InventoryGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Either reason is enough to lock the grid. A page or provider that no longer exists counts as not
// locking.
bool InventoryGridModel::isReadOnly() const
{
    return (m_page && m_page->isExcelUploaded) || (m_provider && m_provider->isDraftSaved());
}

bool InventoryGridModel::showsDiscounts() const
{
    return StoreSettings::showDiscountsForItems;
}

bool InventoryGridModel::hasCell(int row, InventoryGridCol col) const
{
    const InventoryRowData *data = m_page ? m_page->row(row) : nullptr;
    return data && hasGridCell(*data, col, showsDiscounts());
}

// Points into the row itself, so the result holds only while that row stays where it is in the
// page's list. S.No., Aux, Pack and Delete have no such text and give null.
QString *InventoryGridModel::textOf(InventoryRowData &row, int column) const
{
    switch (column) {
    case ItemName:
        return &row.itemName;
    case PurchaseDate:
        return &row.purchaseDate;
    case Supplier:
        return &row.supplier;
    case Batch:
        return &row.batch;
    case MfgDate:
        return &row.mfgDate;
    case Expiry:
        return &row.expiry;
    case QtyBulk:
        return &row.quantityBulk;
    case QtyLoose:
        return &row.quantityLoose;
    case Mrp:
        return &row.mrp;
    case Status:
        return &row.status;
    case EffPrice:
        return &row.effectivePurchasePrice;
    case Margin:
        return &row.margin;
    case RegLDisc:
        return &row.regLooseDiscount;
    case RegBDisc:
        return &row.regBulkDiscount;
    case PreLDisc:
        return &row.preLooseDiscount;
    case PreBDisc:
        return &row.preBulkDiscount;
    default:
        return nullptr;
    }
}

QVariant InventoryGridModel::data(const QModelIndex &index, int role) const
{
    if (!m_page || !index.isValid())
        return {};
    // Until follow() has run the table may still list a row that the page has dropped, so the
    // lookup is checked.
    InventoryRowData *row = m_page->row(index.row());
    if (!row)
        return {};
    const int column = index.column();
    if (role == FailedRole)
        return m_failed.contains({row->rowKey, column});
    if (role == Qt::CheckStateRole)
        return column == Aux ? QVariant(row->isAux ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == PriceRole)
        return isSalesColumn(column) ? QVariant(priceOf(*row, column).toText(1)) : QVariant();
    if (role == Qt::ToolTipRole && column == Delete)
        return QStringLiteral("Delete Item");
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (column == SNo)
        return QString::number(index.row() + 1);
    if (column == Pack)
        return row->pack;
    const QString *text = textOf(*row, column);
    return text ? QVariant(*text) : QVariant();
}

Qt::ItemFlags InventoryGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const auto col = navColumnOf(index.column());
    if (!col) {
        // The delete button is pressed, never edited; it is gone while read-only.
        return index.column() == Delete && !isReadOnly() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    // Aux stays enabled while the grid is read-only. It is not flagged editable because it is
    // toggled in place and opens no editor.
    if (*col == C::aux)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isReadOnly() || !hasCell(index.row(), *col))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool InventoryGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_page || !index.isValid())
        return false;
    InventoryRowData *row = m_page->row(index.row());
    if (!row)
        return false;
    const int column = index.column();
    // Aux is handled before the flags test below, as it is never flagged editable, and so it can
    // be toggled in a read-only grid as well. A check state arrives as a Qt::CheckState number, an
    // edit as a plain bool.
    if (column == Aux && (role == Qt::CheckStateRole || role == Qt::EditRole)) {
        row->isAux = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        rowChanged(index.row());
        return true;
    }
    if (role != Qt::EditRole || !flags(index).testFlag(Qt::ItemIsEditable))
        return false;
    QString *field = textOf(*row, column);
    if (!field)
        return false;
    const QString text = value.toString();
    // The text goes into the row before the calculation is called. calculatePrices,
    // calculateMargin and calculateEffp are handed nothing but the row, so with the order turned
    // round they would work on the old text.
    switch (column) {
    case ItemName:
        // Typed, not chosen: a row that had a SKU forgets it.
        row->onItemTextEdited(text);
        // An emptied name also drops the suggestions, so that none found for the earlier text are
        // left to offer.
        if (text.isEmpty()) {
            row->clearRowErasingSkuName();
            m_page->inventoryItemSearchList.clear();
        }
        break;
    case Supplier:
        row->supplier = text;
        // Without a text no supplier is chosen; the old record would keep its ID on a row that
        // shows no supplier.
        if (text.isEmpty())
            row->selectedSupplier = InventorySupplierSearchModel();
        break;
    case Expiry:
        row->expiry = text;
        AddInventoryControllers::onChangeExpiry(text, *row);
        break;
    case QtyBulk:
        row->quantityBulk = text;
        AddInventoryControllers::calculateTotalInventory(*m_page);
        break;
    case QtyLoose:
        row->quantityLoose = text;
        AddInventoryControllers::handleLooseQuantityChange(*m_page, text, *row);
        // The total comes last, so it counts the row as the loose quantity handler leaves it.
        AddInventoryControllers::calculateTotalInventory(*m_page);
        break;
    case Mrp:
        row->mrp = text;
        AddInventoryControllers::calculatePrices(*row);
        break;
    case EffPrice:
        row->effectivePurchasePrice = text;
        AddInventoryControllers::calculateMargin(*row);
        break;
    case Margin:
        row->margin = text;
        AddInventoryControllers::calculateEffp(*row);
        break;
    case RegLDisc:
    case RegBDisc:
    case PreLDisc:
    case PreBDisc:
        *field = text;
        AddInventoryControllers::calculatePrices(*row);
        break;
    default:
        *field = text;
        break;
    }
    rowChanged(index.row());
    return true;
}

// Announces the whole row and not the one cell: typing an MRP, for instance, also moves the price
// lines under the discounts. rowEdited then tells listeners outside the table, such as the bottom
// bar.
void InventoryGridModel::rowChanged(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT rowEdited(row);
}

// Replaces the marks of the last run, so an empty list clears them all. Positions become row keys
// here, and a position without a row is dropped. The whole table is redrawn because old marks may
// vanish anywhere.
void InventoryGridModel::setFailedCells(const QList<InventoryGridCellRef> &cells)
{
    m_failed.clear();
    if (m_page)
        for (const InventoryGridCellRef &cell : cells)
            if (const InventoryRowData *row = m_page->row(cell.row))
                m_failed.insert({row->rowKey, columnOf(cell.col)});
    if (!m_keys.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_keys.size()) - 1, ColumnCount - 1));
}

// The page and m_keys must lose the same row between the begin and end calls; otherwise the next
// follow() would find the keys out of step and reset the table, which drops an open editor.
void InventoryGridModel::removeRowAt(int row)
{
    if (!m_page || row < 0 || row >= m_keys.size())
        return;
    beginRemoveRows({}, row, row);
    m_page->removeRowAt(row);
    m_keys.removeAt(row);
    AddInventoryControllers::calculateTotalInventory(*m_page);
    endRemoveRows();
    // The numbers under "S.No." of the rows after it moved up.
    if (row < m_keys.size())
        Q_EMIT dataChanged(index(row, SNo), index(int(m_keys.size()) - 1, SNo));
    // This is the position the row had. After removing the last row it equals the new row count,
    // so a listener must not look a row up by it unchecked.
    Q_EMIT rowEdited(row);
}

void InventoryGridModel::follow()
{
    if (!m_page)
        return;
    const QList<InventoryRowData> &rows = m_page->itemsList();
    // With keys 7, 8 in the table, a page of 7, 8, 9 only gains a row, while 8, 9 or just 7 counts
    // as a new list. The difference matters because a reset closes open editors and an insert
    // leaves them alone.
    bool prefix = rows.size() >= m_keys.size();
    for (int i = 0; prefix && i < m_keys.size(); ++i)
        prefix = rows.at(i).rowKey == m_keys.at(i);
    if (!prefix) {
        beginResetModel();
        m_keys.clear();
        m_keys.reserve(rows.size());
        for (const InventoryRowData &row : rows)
            m_keys.append(row.rowKey);
        endResetModel();
        return;
    }
    if (rows.size() > m_keys.size()) {
        // The range is given before m_keys grows: two known keys and four rows announce rows 2 to
        // 3.
        beginInsertRows({}, int(m_keys.size()), int(rows.size()) - 1);
        for (int i = int(m_keys.size()); i < rows.size(); ++i)
            m_keys.append(rows.at(i).rowKey);
        endInsertRows();
    }
    // Equal keys say nothing about equal contents, so all rows are redrawn even when none was
    // added.
    if (!m_keys.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_keys.size()) - 1, ColumnCount - 1));
}

} // namespace InventoryAdd
