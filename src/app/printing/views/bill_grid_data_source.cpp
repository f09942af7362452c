/*
 * Serves bill rows to a Qt view as a flat, read-only table. The column name list fixes the number
 * and order of columns, while each row is a list of named cells; data turns a column index into a
 * name and cell searches the row for it. The static helpers format values as text and extract the
 * names from a column list.
 */
#include "printing/views/bill_grid_data_source.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "printing/views/bill_grid_columns.h"

BillGridDataSource::BillGridDataSource(QStringList columnNames, QList<BillGridRow> rows, QObject *parent)
    : QAbstractTableModel(parent), m_columnNames(std::move(columnNames)), m_rows(std::move(rows))
{
}

QString BillGridDataSource::cell(int row, const QString &columnName) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // Matching by name means a row may hold its cells in any order. If a name occurs twice the
    // first one wins, and a name the row lacks gives an empty string.
    for (const BillGridCell &c : m_rows.at(row))
        if (c.columnName == columnName)
            return c.value;
    return {};
}

int BillGridDataSource::rowCount(const QModelIndex &parent) const
{
    // Qt asks for the children of a valid index too; a flat table must answer 0 there or it would
    // look like a tree.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BillGridDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnNames.size());
}

QVariant BillGridDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columnNames.size())
        return {};
    const QString &column = m_columnNames.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), column);
    case Qt::TextAlignmentRole:
        return column == QLatin1String("Item Name") ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    default:
        // An invalid QVariant leaves fonts, colours and the other roles to the view's defaults.
        return {};
    }
}

QVariant BillGridDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers get no text, only column headers do.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columnNames.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columnNames.at(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags BillGridDataSource::flags(const QModelIndex &index) const
{
    // Shown only: no selection, no editing.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QString BillGridDataSource::text(const QVariant &value)
{
    return NumberText::textOf(value);
}

QString BillGridDataSource::twoDecimals(const QVariant &value)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(value);
}

QString BillGridDataSource::percent(const QVariant &value)
{
    // Adds the sign only; the value is not multiplied by 100, so it must already be a percentage.
    return twoDecimals(value) + QLatin1Char('%');
}

QStringList BillGridDataSource::namesOf(const QList<BillGridColumn> &columns)
{
    // Keeps the order of the columns and drops their widths, so section n of the model matches
    // entry n of billGridColumnWidths for the same list.
    QStringList list;
    for (const BillGridColumn &c : columns)
        list << c.name;
    return list;
}
