#pragma once

#include "printing/models/sales_bill_model.h"

// The auxiliary bill of the sale: printed without GST details.
class SalesAuxBillModel : public SalesBillModel {
public:
    using SalesBillModel::SalesBillModel;

    bool isAuxBill() const override;
    // An auxiliary bill has no GST summary.
    PrintAnswer<QString> getAggregatedGSTInfo() const override;
};
