/*
 * Presents the controller's return rows to the table view and decides which cells may be edited.
 * It keeps its own copy of what the view was last told, in m_shown, and answers the view from that
 * copy. After the controller's rows change, follow() has to be called: it compares the two and
 * announces only the differences. removeRowAt is the one change made here, to both lists together.
 */
#include "purchase/returns/views/purchase_return_grid_model.h"

#include "purchase/controllers/purchase_return_controller.h"

#include <array>

namespace {

using M = PurchaseReturnGridModel;

const std::array<M::ColumnSpec, M::ColumnCount> &specs()
{
    // Entry n belongs to column n, because spec() looks it up by the column's number; a new column
    // needs its entry at the same place. The shares add up to 0.921, which fits within the grid's
    // 0.98.
    static const std::array<M::ColumnSpec, M::ColumnCount> all{{
        {QStringLiteral("S.No."), 0.029, QStringLiteral("sno")},
        {QStringLiteral("SKU Name"), 0.176, QStringLiteral("skuName")},
        {QStringLiteral("Pack"), 0.059, QStringLiteral("pack")},
        {QStringLiteral("HSN"), 0.059, QStringLiteral("hsn")},
        {QStringLiteral("Batch"), 0.059, QStringLiteral("batch")},
        {QStringLiteral("Expiry\n(mm/yy)"), 0.073, QStringLiteral("expiry")},
        {QStringLiteral("Qty"), 0.044, QStringLiteral("qty")},
        {QStringLiteral("Free"), 0.044, QStringLiteral("free")},
        {QStringLiteral("MRP"), 0.044, QStringLiteral("mrp")},
        {QStringLiteral("P.Rate"), 0.035, QStringLiteral("pRate")},
        {QStringLiteral("P. Disc.%"), 0.07, QStringLiteral("pDisc")},
        {QStringLiteral("GST%"), 0.059, QStringLiteral("gst")},
        {QStringLiteral("Amount"), 0.066, QStringLiteral("amount")},
        {QStringLiteral("Inv. No."), 0.066, QStringLiteral("invoiceNo")},
        {QString(), 0.038, QStringLiteral("delete")},
    }};
    return all;
}

} // namespace

const PurchaseReturnGridModel::ColumnSpec &PurchaseReturnGridModel::spec(Column column)
{
    return specs()[size_t(column)];
}

PurchaseReturnGridModel::PurchaseReturnGridModel(PurchaseReturnController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    for (int i = 0; i < m_controller.model().rows.size(); ++i)
        m_shown.append(shownOf(i));
}

// Three rules apply. The item name needs an editable grid outside view mode. GST% needs an
// editable grid, a manual row and isAux unset. The other text cells need either an editable grid
// or a manual row, so in a locked grid a manual row still lets Batch be changed, but not its item
// name.
bool PurchaseReturnGridModel::isCellEditable(int row, Column column) const
{
    const PurchaseReturnModel &model = m_controller.model();
    if (row < 0 || row >= model.rows.size())
        return false;
    const bool gridEditable = m_controller.isGridEditable();
    const bool manual = model.rows[row].isManualReturn;
    switch (column) {
    case SNo:
    case Amount:
    case ColumnCount:
        return false;
    case SkuName:
        return !model.isViewMode && gridEditable;
    case Gst:
        return gridEditable && manual && !model.isAux;
    case Delete:
        return !model.isViewMode;
    default:
        return gridEditable || manual;
    }
}

bool PurchaseReturnGridModel::recomputes(Column column)
{
    switch (column) {
    case Qty:
    case Free:
    case Mrp:
    case PRate:
    case PDisc:
    case Gst:
        return true;
    default:
        return false;
    }
}

const QList<PurchaseReturnGridModel::Column> &PurchaseReturnGridModel::editorColumns()
{
    // This order is also the Tab order, and its length is the step from row to row in the grid's
    // moveTab. S.No. and Amount are missing because they have no editor.
    static const QList<Column> columns{SkuName, Pack, Hsn, Batch, Expiry, Qty,       Free,
                                       Mrp,     PRate, PDisc, Gst,   InvoiceNo, Delete};
    return columns;
}

// Gives a pointer into the row itself, through which the grid writes edits. It must not be kept
// across a change to the list of rows. Columns without a text of their own, S.No. and Delete, give
// null.
QString *PurchaseReturnGridModel::textOf(PurchaseReturnGridRowModel &row, Column column)
{
    switch (column) {
    case SkuName: return &row.skuNameInput;
    case Pack: return &row.packInput;
    case Hsn: return &row.hsnInput;
    case Batch: return &row.batchInput;
    case Expiry: return &row.expDateInput;
    case Qty: return &row.quantityInput;
    case Free: return &row.freeQuantityInput;
    case Mrp: return &row.mrpInput;
    case PRate: return &row.pRateInput;
    case PDisc: return &row.pDiscInput;
    case Gst: return &row.gstInput;
    case Amount: return &row.amountInput;
    case InvoiceNo: return &row.invoiceNoInput;
    default: return nullptr;
    }
}

int PurchaseReturnGridModel::rowCount(const QModelIndex &parent) const
{
    // Counts the rows told to the view, not the controller's; the two can differ until follow()
    // runs.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int PurchaseReturnGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PurchaseReturnGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Worked out from the position and not stored, so comparing stored texts cannot reveal a
    // change of number.
    if (index.column() == SNo)
        return index.row() + 1;
    return m_shown[index.row()].texts.value(index.column());
}

QVariant PurchaseReturnGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return spec(Column(section)).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PurchaseReturnGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() != Delete && isCellEditable(index.row(), Column(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

PurchaseReturnGridModel::Shown PurchaseReturnGridModel::shownOf(int row) const
{
    Shown shown;
    // The rows are read, never written, here; textOf hands out the field itself.
    auto &data = const_cast<PurchaseReturnGridRowModel &>(m_controller.model().rows[row]);
    shown.texts.reserve(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) {
        const QString *text = textOf(data, Column(c));
        shown.texts.append(text ? *text : QString());
        // One bit per column: an editable Qty, column 6, sets 64.
        if (isCellEditable(row, Column(c)))
            shown.editable |= 1u << c;
    }
    return shown;
}

void PurchaseReturnGridModel::follow()
{
    const int target = int(m_controller.model().rows.size());
    const int current = int(m_shown.size());
    // Surplus rows are taken from the end, whichever row really went. If A, B, C has become A, C,
    // then row 2 is removed and row 1 is announced as changed to C.
    if (target < current) {
        beginRemoveRows({}, target, current - 1);
        m_shown.resize(target);
        endRemoveRows();
    }
    // Changed rows in runs, so a recalculation of every amount is one notice.
    int runStart = -1;
    // If rows 0, 1 and 3 of five changed, the unchanged row 2 closes the run 0 to 1 and row 4
    // closes 3 to 3, giving two notices. The call after the loop closes a run that reaches the
    // last common row.
    const auto closeRun = [&](int end) {
        if (runStart >= 0)
            Q_EMIT dataChanged(index(runStart, 0), index(end, ColumnCount - 1));
        runStart = -1;
    };
    const int common = qMin(target, current);
    for (int i = 0; i < common; ++i) {
        Shown now = shownOf(i);
        if (now == m_shown[i]) {
            closeRun(i - 1);
            continue;
        }
        m_shown[i] = std::move(now);
        if (runStart < 0)
            runStart = i;
    }
    closeRun(common - 1);
    if (target > current) {
        beginInsertRows({}, current, target - 1);
        for (int i = current; i < target; ++i)
            m_shown.append(shownOf(i));
        endInsertRows();
    }
}

void PurchaseReturnGridModel::removeRowAt(int row)
{
    auto &rows = m_controller.model().rows;
    if (row < 0 || row >= rows.size() || row >= m_shown.size())
        return;
    // Both lists shrink between the begin and end calls, so the view drops exactly this row and
    // the editors below move up with theirs. Left to follow(), the last row would be dropped
    // instead.
    beginRemoveRows({}, row, row);
    rows.removeAt(row);
    m_shown.removeAt(row);
    endRemoveRows();
    // The numbers of the rows after it moved up.
    if (row < m_shown.size())
        Q_EMIT dataChanged(index(row, SNo), index(int(m_shown.size()) - 1, SNo));
}
