#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class BillGridItemModel;
struct BillGridColumn;

// One cell of an on-screen bill grid row.
struct BillGridCell {
    QString columnName;
    QString value;

    bool operator==(const BillGridCell &) const = default;
};
using BillGridRow = QList<BillGridCell>;

// Rows of a bill's item grid, turned into texts once when the source is
// built: nothing is recomputed while the grid scrolls. Read-only.
class BillGridDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    const QList<BillGridRow> &rows() const { return m_rows; }
    QStringList columnNames() const { return m_columnNames; }
    // The text of the named column in a row; empty when there is none.
    QString cell(int row, const QString &columnName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Cell texts the sources share: a value's text form; two decimals ("0.00"
    // for what is not a number); two decimals and "%".
    static QString text(const QVariant &value);
    static QString twoDecimals(const QVariant &value);
    static QString percent(const QVariant &value);
    static QStringList namesOf(const QList<BillGridColumn> &columns);

protected:
    BillGridDataSource(QStringList columnNames, QList<BillGridRow> rows, QObject *parent);

private:
    QStringList m_columnNames;
    QList<BillGridRow> m_rows;
};
