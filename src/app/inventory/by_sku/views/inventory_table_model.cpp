/*
 * Presents the controller's rows as a Qt table in which views read and edit the row objects
 * themselves. A table column is first mapped to a navigation column, and the static rules then
 * decide whether the cell can be edited or focused. An edit stores its text in the row, runs the
 * matching handler and announces the whole row as changed. The list of rows is a copy that
 * follow() renews, so it has to run after the controller's list changes.
 */
#include "inventory/by_sku/views/inventory_table_model.h"

#include "core/calculations/number_text.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"

#include <QColor>

namespace InventoryBySku {

namespace {

using C = InventoryTableCol;

const QString kDummy001 = QStringLiteral("Dummy001");
constexpr int kExpired = 3;

} // namespace

InventoryTableModel::InventoryTableModel(InventoryController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    // The list is copied but its entries are pointers, so an edit made here reaches the
    // controller's own rows.
    if (m_controller)
        m_rows = m_controller->inventoryRows();
}

int InventoryTableModel::columnOf(InventoryTableCol col)
{
    // Columns from the batch on move right by one to leave room for the spacer: supplier stays at
    // 3, batch goes from 4 to 5 and returnButton from 17 to 18.
    const int i = int(col);
    return i < kInventoryGapColumn ? i : i + 1;
}

// The inverse of columnOf(): 3 gives supplier and 5 gives batch, while the spacer at 4 and
// anything outside 0 to 18 give no column.
std::optional<InventoryTableCol> InventoryTableModel::navColumnOf(int column)
{
    if (column < 0 || column >= kInventoryColumnCount || column == kInventoryGapColumn)
        return std::nullopt;
    return InventoryTableCol(column < kInventoryGapColumn ? column : column - 1);
}

bool InventoryTableModel::isTextColumn(InventoryTableCol col)
{
    switch (col) {
    case C::checkbox:
    case C::aux:
    case C::status:
    case C::saveButton:
    case C::returnButton:
        return false;
    default:
        return true;
    }
}

int InventoryTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InventoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kInventoryColumnCount;
}

RowPtr InventoryTableModel::rowAt(int row) const
{
    // An invalid QModelIndex has row -1, so it ends here as a null row that callers must check
    // for.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

bool InventoryTableModel::isDummyBatch(const InventoryEditRowData &row)
{
    return row.batchNo == kDummy001;
}

bool InventoryTableModel::isSupplierMissing(const InventoryEditRowData &row)
{
    return row.supplierName.trimmed().isEmpty() || row.supplierID.trimmed().isEmpty();
}

bool InventoryTableModel::isItemExpired(const InventoryEditRowData &row)
{
    // Only a new row can count as expired; a saved row with a past date gives false.
    return row.isNewRow && InventoryBySkuIDRowHandlers::isDateExpired(row.expDate);
}

QString InventoryTableModel::statusName(int code)
{
    for (const QJsonObject &entry : InventoryController::getNewRowStatusesWithExpired(true))
        if (entry.value(QLatin1String("status")).toInt() == code)
            return entry.value(QLatin1String("text")).toString();
    static const QStringList others{QStringLiteral("Returned"), QStringLiteral("Deleted"),
                                    QStringLiteral("Written Off"), QStringLiteral("Transferred")};
    // Reached only when the controller's list has no such code: 6 gives "Returned" and 9 gives
    // "Transferred".
    if (code >= 6 && code <= 9)
        return others.at(code - 6);
    return QStringLiteral("Unknown");
}

QString InventoryTableModel::priceText(const QString &price)
{
    return QString::number(NumberText::toDouble(price.trimmed()).value_or(0.0), 'f', 1);
}

// The one rule behind flags(), setData() and the focus check. A dummy batch keeps its batch,
// expiry and discount cells open while its date, quantities, mrp, price, margin and save button
// are locked.
bool InventoryTableModel::isEditableCell(const InventoryEditRowData &row, InventoryTableCol col, bool skuSellsLoose)
{
    const bool dummy = isDummyBatch(row);
    switch (col) {
    case C::checkbox:
    case C::batch:
    case C::expiry:
    case C::regLD:
    case C::regBD:
    case C::preLD:
    case C::preBD:
        return true;
    case C::aux:
    case C::status:
        return row.isNewRow;
    case C::supplier:
        // A saved row accepts a supplier only while its name or ID is blank; once both are filled
        // the cell locks.
        return row.isNewRow || isSupplierMissing(row);
    case C::quantityLoose:
        return !dummy && skuSellsLoose;
    case C::purchaseDate:
    case C::mrp:
    case C::quantityBulk:
    case C::effPrice:
    case C::margin:
    case C::saveButton:
        return !dummy;
    case C::returnButton:
        return !row.isNewRow;
    }
    return false;
}

bool InventoryTableModel::canFocusCell(const InventoryEditRowData &row, InventoryTableCol col, bool skuSellsLoose)
{
    // The loose discounts of a batch not sold loose are not drawn.
    if ((col == C::regLD || col == C::preLD) && !row.sellLoose)
        return false;
    return isEditableCell(row, col, skuSellsLoose);
}

bool InventoryTableModel::isEditable(int r, InventoryTableCol col) const
{
    const RowPtr row = rowAt(r);
    // Without a controller the SKU counts as not sold loose, which closes the loose quantity.
    return row && isEditableCell(*row, col, m_controller && m_controller->sellLoose());
}

bool InventoryTableModel::canFocus(const InventoryTableCellRef &cell) const
{
    const RowPtr row = rowAt(cell.row);
    return row && canFocusCell(*row, cell.col, m_controller && m_controller->sellLoose());
}

// Gives a reference so that data() and setData() share one mapping from column to field. Columns
// that hold no text would fall through to preBD, so callers must check isTextColumn() first.
QString &InventoryTableModel::textOf(InventoryEditRowData &row, InventoryTableCol col) const
{
    switch (col) {
    case C::purchaseDate:
        return row.purchaseDate;
    case C::supplier:
        return row.supplierName;
    case C::batch:
        return row.batchNo;
    case C::expiry:
        return row.expDate;
    case C::mrp:
        return row.mrp;
    case C::quantityBulk:
        return row.quantity;
    case C::quantityLoose:
        return row.tablets;
    case C::effPrice:
        return row.effectivePurchasePrice;
    case C::margin:
        return row.margin;
    case C::regLD:
        return row.regLD;
    case C::regBD:
        return row.regBD;
    case C::preLD:
        return row.preLD;
    default:
        return row.preBD;
    }
}

QVariant InventoryTableModel::data(const QModelIndex &index, int role) const
{
    const RowPtr row = rowAt(index.row());
    const auto col = navColumnOf(index.column());
    // The spacer column and rows out of range yield nothing for any role.
    if (!row || !col)
        return {};
    if (role == Qt::CheckStateRole) {
        if (*col == C::checkbox)
            return row->checkBox ? Qt::Checked : Qt::Unchecked;
        if (*col == C::aux)
            return row->aux == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == GreyRole)
        return isDummyBatch(*row) && (*col == C::mrp || *col == C::quantityBulk || *col == C::quantityLoose ||
                                      *col == C::effPrice || *col == C::margin);
    // Prices come from the row's stored texts, not from a calculation here; the loose ones are
    // blank when the batch is not sold loose.
    if (role == PriceRole) {
        switch (*col) {
        case C::regLD:
            return row->sellLoose ? priceText(row->regLooseSPrice) : QString();
        case C::regBD:
            return priceText(row->regBulkSPrice);
        case C::preLD:
            return row->sellLoose ? priceText(row->preLooseSPrice) : QString();
        case C::preBD:
            return priceText(row->preBulkSPrice);
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (*col == C::supplier)
            return row->supplierName;
        if (*col == C::saveButton)
            return QStringLiteral("Save");
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (*col == C::status) {
        // The editor works with the numeric code, while the display shows its name.
        if (role == Qt::EditRole)
            return row->inventoryStatus;
        return statusName(row->inventoryStatus);
    }
    if (!isTextColumn(*col))
        return {};
    // The row may still hold a discount text here; it is shown as blank.
    if ((*col == C::regLD || *col == C::preLD) && !row->sellLoose)
        return QString();
    return textOf(*row, *col);
}

bool InventoryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const RowPtr row = rowAt(index.row());
    const auto col = navColumnOf(index.column());
    // Checked here as well as in flags(), so a direct call cannot write to a locked cell.
    if (!row || !col || !m_controller || !isEditable(index.row(), *col))
        return false;
    using H = InventoryBySkuIDRowHandlers;
    if (role == Qt::CheckStateRole) {
        const bool ticked = value.toInt() == Qt::Checked;
        if (*col == C::checkbox) {
            // The tick goes through the controller and this branch emits no dataChanged itself,
            // whereas the aux box below is written straight to the row.
            m_controller->toggleCheckbox(index.row(), ticked);
            return true;
        }
        if (*col == C::aux) {
            row->aux = ticked ? 1 : 0;
            rowChanged(index.row());
            return true;
        }
        return false;
    }
    if (role != Qt::EditRole)
        return false;
    if (*col == C::status) {
        // An expired new row keeps "Expired" until its expiry changes.
        if (isItemExpired(*row) && row->inventoryStatus == kExpired)
            return false;
        row->inventoryStatus = value.toInt();
        rowChanged(index.row());
        return true;
    }
    if (!isTextColumn(*col))
        return false;
    const QString text = value.toString();
    // Stored before the handlers run, because the discount case reads its values back from the
    // row.
    textOf(*row, *col) = text;
    switch (*col) {
    case C::purchaseDate:
        H::handleDateEntry(text, QStringLiteral("purchaseDate"), *row);
        break;
    case C::expiry:
        H::handleDateEntry(text, QStringLiteral("expDate"), *row);
        break;
    // The flag tells the handler whether this text follows a pick from the list or was typed by
    // hand.
    case C::supplier:
        H::handleSupplierTextChange(m_controller->allSuppliers(), *row, supplierJustSelected(row), text);
        break;
    case C::mrp:
        H::handleMRPChange(*row, text);
        break;
    case C::quantityLoose:
        H::handleLooseQuantityChange(*row, text);
        break;
    case C::effPrice:
        H::handleEffectivePurchasePriceChange(*row, text);
        break;
    case C::margin:
        H::handleMarginChange(*row, text);
        break;
    case C::regLD:
    case C::regBD:
    case C::preLD:
    case C::preBD:
        // An edit to any one discount reruns all four handlers with the row's current texts, the
        // new one included.
        H::handleRegularLooseDiscountChange(*row, row->regLD);
        H::handleRegularBulkDiscountChange(*row, row->regBD);
        H::handlePremiumLooseDiscountChange(*row, row->preLD);
        H::handlePremiumBulkDiscountChange(*row, row->preBD);
        break;
    // Batch and bulk quantity arrive here: their text is stored and no handler runs.
    default:
        break;
    }
    rowChanged(index.row());
    return true;
}

Qt::ItemFlags InventoryTableModel::flags(const QModelIndex &index) const
{
    const auto col = navColumnOf(index.column());
    if (!col || !rowAt(index.row()))
        return Qt::NoItemFlags;
    // A locked cell gets no flags at all, so it is neither enabled nor selectable. The two
    // buttons, when open, are enabled but never editable.
    if (!isEditable(index.row(), *col))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isTextColumn(*col) || *col == C::status)
        flags |= Qt::ItemIsEditable;
    if (*col == C::checkbox || *col == C::aux)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void InventoryTableModel::setSupplierJustSelected(const RowPtr &row, bool value)
{
    if (!row)
        return;
    // The set keeps bare addresses and owns nothing, so it must not outlive the rows it refers to;
    // follow() empties it on a reset.
    if (value)
        m_justSelected.insert(row.get());
    else
        m_justSelected.remove(row.get());
}

void InventoryTableModel::rowChanged(int row)
{
    // The whole row is announced because a handler can change cells other than the edited one.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void InventoryTableModel::follow()
{
    if (!m_controller)
        return;
    // This compares pointers, so edits inside the same rows do not count as a new list. That
    // matters because a model reset makes views drop their selection and current cell.
    if (m_controller->inventoryRows() != m_rows) {
        beginResetModel();
        m_rows = m_controller->inventoryRows();
        // A freed row's address could be reused by a new row, which would then inherit the mark.
        m_justSelected.clear();
        endResetModel();
        return;
    }
    // With no rows the last index would be row -1.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

} // namespace InventoryBySku
