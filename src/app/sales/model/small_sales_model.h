#pragma once

#include "sales/model/sales_tab_base.h"

// The compact-sales tab.
class SmallSalesModel : public SalesTabBase {
public:
    SmallSalesModel() = default;
};
