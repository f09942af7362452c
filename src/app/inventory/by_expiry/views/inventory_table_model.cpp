/*
 * Presents the controller's shown records as table rows and sends ticks back to it. The model
 * holds its own list of record pointers, replaced only in sync(), so row numbers stay steady
 * between resets while the fields are read from the live records on each data() call. Edits to a
 * record therefore need only a dataChanged signal, sent by sync() or rowChanged(). The text comes
 * from cellText(), and the sales and action columns have none.
 */
#include "inventory/by_expiry/views/inventory_table_model.h"

#include "core/calculations/number_text.h"
#include "inventory/by_expiry/controllers/inventory_controller.h"

#include <QBrush>
#include <QColor>

namespace InventoryByExpiry {

namespace {
const QColor kSelectedRow(0xFFD6EAF8);

QString dateText(const std::optional<QDateTime> &date)
{
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString moneyText(const std::optional<Money> &amount, int decimals)
{
    // A missing amount reads as a default Money, so the cell is not left blank as it is for a
    // missing date.
    return amount.value_or(Money()).toText(decimals);
}
} // namespace

InventoryTableModel::InventoryTableModel(InventoryController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    if (m_controller) {
        // Taken at once, so the table has rows before the first changed signal arrives.
        m_rows = m_controller->inventoryItems();
        connect(m_controller, &InventoryController::changed, this, &InventoryTableModel::sync);
    }
}

void InventoryTableModel::sync()
{
    if (!m_controller)
        return;
    const QList<InventoryRecordPtr> &shown = m_controller->inventoryItems();
    // Equal lists mean the same records in the same order, though their fields may differ, so a
    // redraw is enough. A reset would make the view drop its selection and open editors.
    if (shown == m_rows) {
        // An empty table has no valid first or last index to report.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
        return;
    }
    // The list may change only between these two calls, or the view would hold indexes to rows
    // that are gone.
    beginResetModel();
    m_rows = shown;
    endResetModel();
}

int InventoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InventoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

InventoryRecordPtr InventoryTableModel::recordAt(int row) const
{
    // Any row outside the list, including the -1 of an invalid index or of rowOf(), gives a null
    // record, which callers must test.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : InventoryRecordPtr();
}

int InventoryTableModel::rowOf(const InventoryModel *record) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).data() == record)
            return i;
    return -1;
}

void InventoryTableModel::rowChanged(int row)
{
    if (row >= 0 && row < m_rows.size())
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QString InventoryTableModel::quantityText(const InventoryModel &record)
{
    // A missing quantity counts as 0: 3 packs and no loose units give "3.0 | 0.0".
    return NumberText::shortestWithFraction(record.quantityBulk.value_or(0)) + QStringLiteral(" | ")
        + NumberText::shortestWithFraction(record.quantityLoose.value_or(0));
}

QString InventoryTableModel::cellText(const InventoryModel &record, Column column)
{
    switch (column) {
    case PurchaseDate:
        return dateText(record.purchaseDate);
    case Supplier:
        return record.supplierName();
    case ItemName:
        return record.itemName();
    case Pack:
        return record.pack.value_or(QString());
    case Batch:
        return record.batch.value_or(QString());
    case Expiry:
        return dateText(record.expiry);
    case Mrp:
        return moneyText(record.mrp, 2);
    case Quantity:
        return quantityText(record);
    case Status:
        return record.status.value_or(QString());
    case EffectivePrice:
        return moneyText(record.effectivePurchasePrice, 2);
    case Margin:
        // One decimal: a margin of 12.34 shows as "12.3%".
        return QString::number(record.shownMargin(), 'f', 1) + QLatin1Char('%');
    // Columns without text are named instead of caught by a default, so the compiler can point out
    // a new column that is not handled.
    case Select:
    case Aux:
    case Sales:
    case Actions:
    case ColumnCount:
        break;
    }
    return {};
}

QVariant InventoryTableModel::data(const QModelIndex &index, int role) const
{
    const InventoryRecordPtr record = recordAt(index.row());
    // Checked before the cast below, so that only real columns become a Column.
    if (!record || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*record, column);
    case Qt::ToolTipRole:
        if (column == Supplier || column == ItemName) {
            const QString text = cellText(*record, column);
            // An empty name gives no value, so no tooltip appears.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return {};
    case Qt::CheckStateRole:
        if (column == Select)
            return record->isSelected ? Qt::Checked : Qt::Unchecked;
        if (column == Aux)
            return record->isAux ? Qt::Checked : Qt::Unchecked;
        // No value, rather than Unchecked, keeps the view from drawing a box in the other columns.
        return {};
    case Qt::TextAlignmentRole:
        if (column == EffectivePrice || column == Select || column == Aux)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return record->isSelected ? QBrush(kSelectedRow) : QBrush(Qt::white);
    case RecordRole:
        // A bare pointer that does not keep the record alive: use it at once and do not store it.
        return QVariant::fromValue(static_cast<void *>(record.data()));
    default:
        return {};
    }
}

bool InventoryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const InventoryRecordPtr record = recordAt(index.row());
    // Only the select column can be set; the aux box just shows its state. No dataChanged is sent
    // from here: the redraw comes through sync() when the controller emits changed.
    if (!record || !m_controller || index.column() != Select || role != Qt::CheckStateRole)
        return false;
    // A partly checked box counts as unticked.
    m_controller->toggleSelection(record, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags InventoryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Select)
        f |= Qt::ItemIsUserCheckable;
    if (index.column() == Sales) {
        const InventoryRecordPtr record = recordAt(index.row());
        // Decides whether the view may open the discount editor for the row; records in view mode
        // are only painted.
        if (record && !record->isViewMode)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

} // namespace InventoryByExpiry
