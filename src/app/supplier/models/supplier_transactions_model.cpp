/*
 * Serves a supplier's purchases and returns as a table that can be filtered, sorted and searched
 * without touching the loaded records. Each load turns every record into a Row holding its cell
 * texts, sort values and filter texts, and m_shown lists the indexes of the rows on display, in
 * display order. Filtering, sorting and searching each work out a new index list and hand it to
 * resetShown, so the latest of them decides what is seen. A caller holding a loaded index across a
 * reload must pair it with the generation, which each load raises.
 */
#include "supplier/models/supplier_transactions_model.h"

#include "core/calculations/money.h"
#include "core/calculations/number_text.h"

#include <QBrush>
#include <QFont>
#include <QJsonValue>
#include <algorithm>
#include <set>

namespace {

// One data column: the key that callers filter and sort by, its header, and what the user may do
// with it.
struct ColumnInfo {
    const char *key;
    const char *title;
    double share; // of the table width; the last data column takes the rest
    bool sortable;
    bool filterable;
};

// The entries must stand in the order of the column constants, because the functions below index
// this array by column number. The 0.0 of the payment status is a placeholder; columnWidthShare
// works out its real share.
constexpr std::array<ColumnInfo, SupplierTransactionsModel::kDataColumns> kColumns{{
    {"invoiceDate", "Invoice Date", 0.11, true, true},
    {"invoiceNo", "Invoice No", 0.12, true, true},
    {"invoiceType", "Invoice Type", 0.11, false, true},
    {"invoiceAmount", "Invoice Amount", 0.14, true, false},
    {"uploadDate", "Upload Date", 0.12, true, true},
    {"uploadBy", "Upload By", 0.12, false, true},
    {"paidAmount", "Paid Amount", 0.12, true, false},
    {"paymentStatus", "Payment Status", 0.0, false, true},
}};
// The pay control's own share, taken from the status column's rest.
constexpr double kPayShare = 0.05;

// The fallback replaces only a missing or null value; an empty text in the record is returned as
// it is.
QString textOr(const QJsonObject &record, const char *key, const QString &fallback = QString())
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    return NumberText::textOf(value);
}

bool has(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// An amount with two decimals; absent or unreadable as 0.00.
QString twoDecimals(const QJsonValue &value)
{
    return Money::read(NumberText::textOf(value)).toText(2);
}

// Numbers stay numbers and texts stay texts, so that compareValues can tell them apart. Anything
// else, such as null or a boolean, counts as 0.0.
QVariant amountValue(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString();
    return 0.0;
}

// -1, 0 or 1; pairs of different kinds count as equal.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText && bText) {
        // Texts compare character by character, so "10" comes before "9".
        const int c = QString::compare(a.toString(), b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const bool aNumber = a.typeId() == QMetaType::Double;
    const bool bNumber = b.typeId() == QMetaType::Double;
    if (aNumber && bNumber) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A text against a number lands here. With 5.0, "x" and 3.0, the text equals both numbers
    // although 3.0 is less than 5.0, which is why sortByColumn avoids the standard sorts.
    return 0;
}

} // namespace

SupplierTransactionsModel::SupplierTransactionsModel(QObject *parent) : QAbstractTableModel(parent) {}

int SupplierTransactionsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int SupplierTransactionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SupplierTransactionsModel::columnKey(int column)
{
    return column >= 0 && column < kDataColumns ? QString::fromLatin1(kColumns[column].key) : QString();
}

int SupplierTransactionsModel::columnOf(const QString &key)
{
    // An unknown key gives -1, which the callers take as a reason to ignore the request.
    for (int column = 0; column < kDataColumns; ++column)
        if (key == QLatin1String(kColumns[column].key))
            return column;
    return -1;
}

QString SupplierTransactionsModel::columnTitle(int column)
{
    return column >= 0 && column < kDataColumns ? QString::fromLatin1(kColumns[column].title) : QString();
}

double SupplierTransactionsModel::columnWidthShare(int column)
{
    if (column == PayAction)
        return kPayShare;
    if (column == PaymentStatus) {
        // What the other columns leave: 1.0 less 0.05 for the pay control and 0.84 for the seven
        // columns before this one gives about 0.11. Changing another share changes this one, and
        // the total stays 1.0.
        double rest = 1.0 - kPayShare;
        for (int c = 0; c < PaymentStatus; ++c)
            rest -= kColumns[c].share;
        return rest;
    }
    return column >= 0 && column < kDataColumns ? kColumns[column].share : 0.0;
}

bool SupplierTransactionsModel::isSortable(int column)
{
    return column >= 0 && column < kDataColumns && kColumns[column].sortable;
}

bool SupplierTransactionsModel::isFilterable(int column)
{
    return column >= 0 && column < kDataColumns && kColumns[column].filterable;
}

bool SupplierTransactionsModel::isReturnRow(const QJsonObject &record)
{
    // The presence of the key decides, even when its value is null.
    return record.contains(QLatin1String("returnNo"));
}

// The text of a cell as displayed. The row's kind picks the source key, so a return shows its own
// date, number, total and settlement status in the purchase columns.
QString SupplierTransactionsModel::shownText(const QJsonObject &record, int column)
{
    const bool isReturn = isReturnRow(record);
    switch (column) {
    case InvoiceDate:
        return isReturn ? textOr(record, "returnDate") : textOr(record, "invoiceDate");
    case InvoiceNo:
        // The "0" appears for a return whose number is null, since a record without the key is not
        // a return at all.
        return isReturn ? textOr(record, "returnNo", QStringLiteral("0")) : textOr(record, "invoiceNo");
    case InvoiceType:
        return textOr(record, "invoiceType");
    case InvoiceAmount:
        return twoDecimals(isReturn ? record.value(QLatin1String("totalReturnValue"))
                                    : record.value(QLatin1String("invoiceNetValue")));
    case UploadDate:
        return textOr(record, "createdTime");
    case UploadBy:
        return textOr(record, "createdBy");
    case PaidAmount:
        return twoDecimals(record.value(QLatin1String("PaidAmount")));
    case PaymentStatus:
        return isReturn ? textOr(record, "status_payment_settle", QStringLiteral("Unsettled"))
                        : textOr(record, "paymentStatus");
    default:
        return QString();
    }
}

// The value behind a cell, used for sorting and, through valueText, for filtering and searching.
// Unlike shownText, it picks the source by which key holds a value, invoice keys first, and leaves
// amounts unrounded.
QVariant SupplierTransactionsModel::columnValue(const QJsonObject &record, const QString &key)
{
    switch (columnOf(key)) {
    case InvoiceDate:
        return has(record, "invoiceDate") ? textOr(record, "invoiceDate") : textOr(record, "returnDate");
    case InvoiceNo:
        return has(record, "invoiceNo") ? textOr(record, "invoiceNo") : textOr(record, "returnNo", QStringLiteral("0"));
    case InvoiceType:
    case UploadDate:
    case UploadBy:
    case PaymentStatus:
        return shownText(record, columnOf(key));
    case InvoiceAmount:
        if (has(record, "invoiceNetValue"))
            return amountValue(record.value(QLatin1String("invoiceNetValue")));
        if (has(record, "totalReturnValue"))
            return amountValue(record.value(QLatin1String("totalReturnValue")));
        return 0.0;
    case PaidAmount:
        return has(record, "PaidAmount") ? amountValue(record.value(QLatin1String("PaidAmount"))) : QVariant(0.0);
    default:
        return QString();
    }
}

// Filter choices, filter values and searches all use this text, so a filter must be given it
// rather than the two-decimal text in the cell.
QString SupplierTransactionsModel::valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return NumberText::textOf(value.toDouble());
    return value.toString();
}

bool SupplierTransactionsModel::isPayable(const QJsonObject &record)
{
    // Returns are never payable. For a purchase only the exact text "Paid" rules it out, so a
    // partly paid one or one without a status can still be paid.
    return !isReturnRow(record) && shownText(record, PaymentStatus) != QLatin1String("Paid");
}

QVariant SupplierTransactionsModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the current list because an index may outlive a change of the
    // rows shown.
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    // Two steps: the view's row gives a loaded index, and that gives the row data.
    const Row &row = m_rows[m_shown[index.row()]];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The pay control, or the progress sign in its place while the row's payment runs.
        if (column == PayAction && row.payable)
            return row.record.value(QLatin1String("isIconLoading")).toBool() ? QStringLiteral("⏳")
                                                                              : QStringLiteral("₹ Pay");
        // The pay column of a row that cannot be paid also ends here and stays empty.
        return column < kDataColumns ? QVariant(row.texts[column]) : QVariant();
    case Qt::ToolTipRole:
        if (column == PayAction && row.payable)
            return row.record.value(QLatin1String("isIconLoading")).toBool() ? QStringLiteral("Paying…")
                                                                              : QStringLiteral("Pay");
        return QVariant();
    case PayableRole:
        // True only where a click may start a payment: on the pay cell of a payable row, with no
        // lock set and no payment of its own running.
        return column == PayAction && row.payable && !m_paymentsLocked
               && !row.record.value(QLatin1String("isIconLoading")).toBool();
    case Qt::BackgroundRole:
        return QBrush(QColor(row.isReturn ? kReturnRow : kPurchaseRow));
    case Qt::ForegroundRole:
        // Tested before the hover colour, so a locked pay cell stays grey under the mouse.
        if (column == PayAction && m_paymentsLocked)
            return QBrush(QColor(0xFFBDBDBD)); // greyed while another payment runs
        return QBrush(QColor(index.row() == m_hovered ? kHoverText : kPlainText));
    case Qt::FontRole:
        if (index.row() == m_hovered) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant SupplierTransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return {};
}

// Works out everything derived from a record once, so that painting, filtering and sorting only
// read stored values. A changed record has to pass through here again, or its texts would go
// stale.
SupplierTransactionsModel::Row SupplierTransactionsModel::rowOf(const QJsonObject &record)
{
    Row row;
    row.record = record;
    row.isReturn = isReturnRow(record);
    row.payable = isPayable(record);
    for (int column = 0; column < kDataColumns; ++column) {
        row.texts[column] = shownText(record, column);
        row.values[column] = columnValue(record, columnKey(column));
        row.valueTexts[column] = valueText(row.values[column]);
    }
    return row;
}

int SupplierTransactionsModel::loadedIndex(int shownRow) const
{
    // The loaded index stays the same while rows are filtered or sorted, whereas the shown row
    // does not. It is -1 when the row is out of range.
    return shownRow >= 0 && shownRow < int(m_shown.size()) ? m_shown[shownRow] : -1;
}

bool SupplierTransactionsModel::replaceRecord(quint64 generation, int loadedIndex, const QJsonObject &record)
{
    // A reload in the meantime raises the generation, and the same index could then mean another
    // record, so the update is refused.
    if (generation != m_generation || loadedIndex < 0 || loadedIndex >= int(m_rows.size()))
        return false;
    // The row and the plain record are replaced together to keep both lists in step. Filters,
    // order and filter choices are not worked out again, so the row keeps its place even if its
    // new values no longer match.
    m_rows[loadedIndex] = rowOf(record);
    m_all[loadedIndex] = record;
    const auto at = std::find(m_shown.cbegin(), m_shown.cend(), loadedIndex);
    // A row that is filtered out is updated without a signal, and the call still returns true.
    if (at != m_shown.cend()) {
        const int row = int(at - m_shown.cbegin());
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
        Q_EMIT shownRowsChanged();
    }
    return true;
}

void SupplierTransactionsModel::setPaymentsLocked(bool locked)
{
    if (m_paymentsLocked == locked)
        return;
    m_paymentsLocked = locked;
    // With no rows shown there is no valid last index to report. Only the pay column depends on
    // the lock, so only that column is repainted.
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0, PayAction), index(int(m_shown.size()) - 1, PayAction));
}

void SupplierTransactionsModel::setTransactions(QList<QJsonObject> records)
{
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const QJsonObject &record : records)
        rows.push_back(rowOf(record));
    // The choices of a load, worked out once rather than at each repaint.
    for (int column = 0; column < kDataColumns; ++column) {
        // The set drops duplicates and sorts the texts; empty ones are not offered as choices.
        std::set<QString> distinct;
        for (const Row &row : rows)
            if (!row.valueTexts[column].isEmpty())
                distinct.insert(row.valueTexts[column]);
        m_choices[column] = QStringList(distinct.begin(), distinct.end());
    }
    beginResetModel();
    // Raised with the swap of the rows, so that replaceRecord rejects indexes taken from the
    // previous load.
    ++m_generation;
    m_rows = std::move(rows);
    m_all = std::move(records);
    m_hovered = -1;
    // The old indexes point into the replaced rows and may lie beyond their end, so none may
    // survive the swap.
    m_shown.clear();
    endResetModel();
    // Column filters outlive a load and are applied to the new rows. This also announces the
    // change through resetShown.
    applyFilters();
}

QList<QJsonObject> SupplierTransactionsModel::shownRecords() const
{
    QList<QJsonObject> records;
    records.reserve(qsizetype(m_shown.size()));
    for (int index : m_shown)
        records.append(m_rows[index].record);
    return records;
}

QJsonObject SupplierTransactionsModel::shownRecord(int row) const
{
    return row >= 0 && row < int(m_shown.size()) ? m_rows[m_shown[row]].record : QJsonObject();
}

void SupplierTransactionsModel::setColumnFilter(const QString &key, const QStringList &values)
{
    // The values replace the column's earlier ones, and an empty list lifts its filter.
    m_filters.insert(key, values);
    applyFilters();
}

void SupplierTransactionsModel::applyFilters()
{
    // A row must pass the filter of every active column, and within a column one matching value is
    // enough. Sets keep the lookup for each row quick.
    std::vector<std::pair<int, QSet<QString>>> active;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const int column = columnOf(it.key());
        if (column >= 0 && !it.value().isEmpty())
            active.emplace_back(column, QSet<QString>(it.value().cbegin(), it.value().cend()));
    }
    std::vector<int> shown;
    shown.reserve(m_rows.size());
    // Walking the loaded rows in order puts the list back into load order, so an earlier sort or
    // search does not last.
    for (int index = 0; index < int(m_rows.size()); ++index) {
        const Row &row = m_rows[index];
        const bool passes = std::all_of(active.cbegin(), active.cend(), [&row](const auto &filter) {
            return filter.second.contains(row.valueTexts[filter.first]);
        });
        if (passes)
            shown.push_back(index);
    }
    resetShown(std::move(shown));
}

void SupplierTransactionsModel::sortByColumn(const QString &key, bool ascending)
{
    const int column = columnOf(key);
    if (column < 0)
        return;
    // A merge sort of our own: "equal" across kinds is no strict weak order, which the
    // standard sorts may not be given.
    std::vector<int> items = m_shown;
    // Each pass merges from one list into the other, so both need the same length.
    std::vector<int> buffer(items.size());
    const auto before = [&](int a, int b) {
        const int c = compareValues(m_rows[a].values[column], m_rows[b].values[column]);
        // Descending order asks for "greater" rather than reversing the result, so equal rows keep
        // their order in both directions.
        return ascending ? c < 0 : c > 0;
    };
    // Sorted runs double in length with each pass: five rows take widths 1, 2 and 4. For 3, 1, 2
    // ascending, the first pass gives 1, 3, 2 and the second merges 1, 3 with 2 into 1, 2, 3.
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
            // Both bounds are cut at the end of the list; a last run without a partner is then
            // simply copied.
            const std::size_t mid = std::min(lo + width, items.size());
            const std::size_t hi = std::min(lo + 2 * width, items.size());
            std::size_t i = lo, j = mid, k = lo;
            // The right run goes first only when strictly before the left, which keeps equal rows
            // in their order.
            while (i < mid && j < hi)
                buffer[k++] = before(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // The pass has filled the whole buffer, so after the swap items holds its result and the
        // old list serves as the next buffer.
        items.swap(buffer);
    }
    resetShown(std::move(items));
}

void SupplierTransactionsModel::searchInColumn(const QString &key, const QString &text)
{
    const int column = columnOf(key);
    if (column < 0)
        return;
    if (text.isEmpty()) {
        // Clearing the search brings back the filtered list in load order.
        applyFilters();
        return;
    }
    const QString wanted = text.toLower();
    std::vector<int> shown;
    // Looks through all loaded rows rather than those shown, so column filters do not narrow a
    // search. Case is ignored, and the text may stand anywhere in the value.
    for (int index = 0; index < int(m_rows.size()); ++index)
        if (m_rows[index].valueTexts[column].toLower().contains(wanted))
            shown.push_back(index);
    resetShown(std::move(shown));
}

QStringList SupplierTransactionsModel::filterChoices(const QString &key) const
{
    const int column = columnOf(key);
    // Taken from the whole load, so the choices do not shrink while filters are active.
    return column >= 0 ? m_choices[column] : QStringList();
}

void SupplierTransactionsModel::setHoveredRow(int row)
{
    if (row == m_hovered)
        return;
    const int previous = m_hovered;
    m_hovered = row;
    // Only the row left and the row entered are repainted. Either may be negative, meaning no row,
    // hence the range check.
    for (int changed : {previous, row})
        if (changed >= 0 && changed < int(m_shown.size()))
            Q_EMIT dataChanged(index(changed, 0), index(changed, ColumnCount - 1));
}

// Every filter, sort and search ends here. The full reset makes views drop indexes that would now
// point at other records.
void SupplierTransactionsModel::resetShown(std::vector<int> shown)
{
    beginResetModel();
    m_shown = std::move(shown);
    // The hovered number belonged to the old order and could highlight a different record.
    m_hovered = -1;
    endResetModel();
    // Sent after the reset has ended, so that listeners read the new rows.
    Q_EMIT shownRowsChanged();
}
