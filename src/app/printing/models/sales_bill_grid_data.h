#pragma once

#include "printing/models/bill_grid_item_model.h"

// A printed row of a sales or sales return bill.
class SalesBillGridData : public BillGridItemModel {
public:
    // Printed in the "Sch." column; nothing fills it yet.
    QString schedule;
    // Loose units sold beside the packs; return rows keep "0".
    QString looseQuantity = QStringLiteral("0");
};
