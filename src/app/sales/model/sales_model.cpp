#include "sales/model/sales_model.h"

QList<SalesTab> SalesModel::salesViewModel;
int SalesModel::currentTabIndex = 0;
bool SalesModel::smallSalesEnabled = false;
QJsonObject SalesModel::extraOnlineDiscountValueMap;
double SalesModel::extraOnlineDiscountValue = 0;
