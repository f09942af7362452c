#pragma once

#include "printing/views/bill_grid_data_source.h"

// Item grid rows of Purchase and expiry returns to a supplier: 14 columns.
class PurchaseDataSource : public BillGridDataSource {
    Q_OBJECT
public:
    explicit PurchaseDataSource(const QList<const BillGridItemModel *> &items, QObject *parent = nullptr);
};
