#pragma once

#include "printing/views/bill_grid_data_source.h"

// Item grid rows of Sales and sales return bills: 12 columns.
class SalesDataSource : public BillGridDataSource {
    Q_OBJECT
public:
    explicit SalesDataSource(const QList<const BillGridItemModel *> &items, QObject *parent = nullptr);
};
