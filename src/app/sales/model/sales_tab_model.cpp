#include "sales/model/sales_tab_model.h"
