#pragma once

#include "printing/views/bill_grid_columns.h"

#include <QSize>
#include <QString>
#include <QTableView>
#include <QWidget>

class AbstractPrintDataModel;
class BillGridDataSource;

// The item grid of an on-screen bill: the columns fill its width (given
// widths kept, the rest shared), each row as tall as its tallest cell's
// wrapped text needs. Shown only: no selection, sorting or editing.
class BillGridView : public QTableView {
    Q_OBJECT
public:
    BillGridView(BillGridDataSource *source, QList<BillGridColumn> columns, QWidget *parent = nullptr);

    QList<BillGridColumn> columns() const { return m_columns; }
    // Height a row needs for its texts at the present column widths.
    int rowHeightNeeded(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitToWidth();

    BillGridDataSource *m_source;
    QList<BillGridColumn> m_columns;
};

// Bill title bar and item grid. The source and columns follow the bill-type
// text: sales, auxiliary or (any other text) purchase return.
class BillGridSection : public QWidget {
    Q_OBJECT
public:
    BillGridSection(const QString &billType, const AbstractPrintDataModel &printModel, QSize windowSize,
                    QWidget *parent = nullptr);

    BillGridDataSource *dataSource() const { return m_source; }
    BillGridView *grid() const { return m_grid; }
    QString title() const { return m_title; }

private:
    BillGridDataSource *m_source = nullptr;
    BillGridView *m_grid = nullptr;
    QString m_title;
};
