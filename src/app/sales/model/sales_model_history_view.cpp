// What the history views share beyond the day's records.
#include "sales/model/sales_model.h"

bool SalesModel::salesHistoryLoading = false;
