/*
 * Looks up a discount percentage by key. fetch only asks for the configuration; nothing changes
 * here until keep stores the values.
 */
#include "sales/model/extra_online_discount.h"

#include "sales/controllers/common_sales_controller.h"
#include "sales/services/sales_services.h"

double ExtraOnlineDiscount::percentFor(const QString &key) const
{
    // Tests for the key, not its value, so an entry of 0 is not replaced by the default.
    if (extraOnlineDiscountValueMap.contains(key))
        return CommonSalesController::convertToDouble(extraOnlineDiscountValueMap.value(key));
    return extraOnlineDiscountValue;
}

void ExtraOnlineDiscount::keep(double value, QJsonObject valueMap)
{
    // Both fields change before the notification, so listeners see a matching pair.
    extraOnlineDiscountValue = value;
    extraOnlineDiscountValueMap = std::move(valueMap);
    notifyListeners();
}

QCoro::Task<std::optional<QJsonObject>> ExtraOnlineDiscount::fetch(QWidget *context, std::chrono::milliseconds timeout)
{
    co_return co_await SalesServices::getHalvestraConf(QStringLiteral("extraDiscountOnProduct"), context, timeout);
}
