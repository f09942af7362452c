#pragma once

#include "printing/views/bill_grid_data_source.h"

// Item grid rows of Auxiliary sales and returns, printed without GST: 6 columns.
class SalesAuxDataSource : public BillGridDataSource {
    Q_OBJECT
public:
    explicit SalesAuxDataSource(const QList<const BillGridItemModel *> &items, QObject *parent = nullptr);
};
