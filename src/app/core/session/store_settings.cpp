#include "core/session/store_settings.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

QString StoreSettings::storeName;
QString StoreSettings::DL;
QString StoreSettings::address;
QString StoreSettings::storeContact;
QString StoreSettings::storeEmail;
QString StoreSettings::FSSAI;
QString StoreSettings::GST;
bool StoreSettings::allowCashDummyBilling = false;
bool StoreSettings::allowNegativeInventory = false;
bool StoreSettings::allowNegativeInventoryAdjustment = true;
bool StoreSettings::saleDiscountSystematicOverride = false;
bool StoreSettings::allowWriteOff = false;
bool StoreSettings::isCrossSalesAllowed = false;
bool StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
bool StoreSettings::showDiscountsForItems = false;
bool StoreSettings::defaultSidebarUserPreference = false;
std::optional<bool> StoreSettings::allowBackDateInvoiceBilling;
int StoreSettings::totalStoresCount = 1;
bool StoreSettings::qrPaymentLinkForWhatsappMessage = false;
bool StoreSettings::allowPaymentQrGeneration = true;
bool StoreSettings::isRealTime = false;
QString StoreSettings::shortcutType = QStringLiteral("default");
QString StoreSettings::upiID;

namespace {
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return NumberText::textOf(v.toDouble());
    return {};
}
bool flag(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    return parseBool(v);
}
} // namespace

void StoreSettings::fromStoreRecord(const QJsonObject &o)
{
    storeName = text(o, "storeName");
    DL = text(o, "DL");
    address = text(o, "address");
    storeContact = text(o, "storeContact");
    storeEmail = text(o, "storeEmail");
    FSSAI = text(o, "FSSAI");
    GST = text(o, "GST");
    allowCashDummyBilling = flag(o, "allowCashDummyBilling", false);
    allowNegativeInventory = flag(o, "allowNegativeInventory", false);
    allowNegativeInventoryAdjustment = flag(o, "allowNegativeInventoryAdjustment", true);
    saleDiscountSystematicOverride = flag(o, "saleDiscountSystematicOverride", false);
    allowWriteOff = flag(o, "allowWriteOff", false);
    isCrossSalesAllowed = flag(o, "isCrossSalesAllowed", false);
    autoSendBillWithDefaultWhatsappMsg = flag(o, "autoSendBillWithDefaultWhatsappMsg", false);
    showDiscountsForItems = flag(o, "showDiscountsForItems", false);
    defaultSidebarUserPreference = flag(o, "defaultSidebarUserPreference", false);
    const QJsonValue count = o.value(QLatin1String("totalStoresCount"));
    totalStoresCount = (count.isUndefined() || count.isNull()) ? 1 : static_cast<int>(parseInt(count));
    qrPaymentLinkForWhatsappMessage = flag(o, "qrPaymentLinkForWhatsappMessage", false);
    allowPaymentQrGeneration = flag(o, "allowPaymentQrGeneration", true);
    isRealTime = flag(o, "isRealTime", false);
    const QString shortcut = text(o, "shortcutType");
    shortcutType = shortcut.isEmpty() ? QStringLiteral("default") : shortcut;
    upiID = text(o, "upiID");
}

void StoreSettings::resetToDefaults()
{
    fromStoreRecord(QJsonObject{});
    allowBackDateInvoiceBilling.reset();
}
