#pragma once

#include "sales/model/sales_tab_base.h"

// A main bill tab. Plain object: its provider notifies for it.
class SalesTabModel : public SalesTabBase {
public:
    SalesTabModel() = default;
};
