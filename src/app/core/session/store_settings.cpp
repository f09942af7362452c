/*
 * Turns a store record into the application's static store settings in two passes. Small typed
 * readers fetch one key each, give the default for a missing or null value and throw for another
 * type. fromStoreRecord gathers their results in a local Read and assigns the statics once all the
 * keys have passed. resetToDefaults sends an empty record down the same path, so the defaults
 * passed to the readers serve both cases.
 */
#include "core/session/store_settings.h"

#include <QJsonArray>
#include <cmath>
#include <limits>
#include <stdexcept>

QString StoreSettings::storeName;
QString StoreSettings::DL;
QString StoreSettings::address;
QString StoreSettings::storeContact;
QString StoreSettings::storeEmail;
QString StoreSettings::FSSAI;
QString StoreSettings::GST;
// The initial values here repeat the defaults passed in fromStoreRecord, so a changed default has
// to be changed in both places or the state before the first record differs from the state after a
// reset.
bool StoreSettings::allowCashDummyBilling = false;
bool StoreSettings::allowNegativeInventory = false;
bool StoreSettings::allowNegativeInventoryAdjustment = true;
bool StoreSettings::saleDiscountSystematicOverride = false;
bool StoreSettings::allowWriteOff = false;
bool StoreSettings::isCrossSalesAllowed = false;
bool StoreSettings::autoSendBillWithDefaultWhatsappMsg = false;
bool StoreSettings::showDiscountsForItems = false;
bool StoreSettings::defaultSidebarUserPreference = false;
// Empty means not set, which is distinct from false. fromStoreRecord leaves it alone;
// resetToDefaults empties it.
std::optional<bool> StoreSettings::allowBackDateInvoiceBilling;
int StoreSettings::totalStoresCount = 1;
bool StoreSettings::qrPaymentLinkForWhatsappMessage = false;
bool StoreSettings::allowPaymentQrGeneration = true;
bool StoreSettings::isRealTime = false;
QString StoreSettings::shortcutType = QStringLiteral("default");
QString StoreSettings::upiID;

namespace {
// A missing key or null takes the default; any other type is refused.
bool absent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// The noreturn mark lets the readers carry on after a type check without a return of their own.
// For a numeric GST the message reads: store setting "GST" is not text.
[[noreturn]] void wrongType(const char *key, const char *type)
{
    throw std::invalid_argument(std::string("store setting \"") + key + "\" is not " + type);
}

QString text(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return fallback;
    // Nothing is converted: the number 12 throws instead of becoming "12". An empty text is a
    // value of its own and does not take the fallback.
    if (!v.isString())
        wrongType(key, "text");
    return v.toString();
}

bool flag(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return fallback;
    // The numbers 0 and 1 and the text "true" are refused too.
    if (!v.isBool())
        wrongType(key, "a bool");
    return v.toBool();
}

// JSON numbers are doubles: an integer is one without a fraction, within int's range.
int integer(const QJsonObject &o, const char *key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return fallback;
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        wrongType(key, "an integer");
    return static_cast<int>(d);
}

QStringList textList(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return {};
    if (!v.isArray())
        wrongType(key, "a list");
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        // One bad item refuses the whole list: ["a", 5] throws. A null item does so as well,
        // although null in place of the list counts as absent.
        if (!item.isString())
            wrongType(key, "a list of texts");
        out << item.toString();
    }
    return out;
}

// Every value of the record, read before any is kept, so a refused record changes nothing.
struct Read {
    QString storeName, DL, address, storeContact, storeEmail, FSSAI, GST;
    // The bools and the count have no initialisers, so each must be read before the copying
    // starts. A new setting needs a member here, a read and an assignment.
    bool allowCashDummyBilling, allowNegativeInventory, allowNegativeInventoryAdjustment,
        saleDiscountSystematicOverride, allowWriteOff, isCrossSalesAllowed, autoSendBillWithDefaultWhatsappMsg,
        showDiscountsForItems, defaultSidebarUserPreference, qrPaymentLinkForWhatsappMessage,
        allowPaymentQrGeneration, isRealTime;
    int totalStoresCount;
    QString shortcutType, upiID;
};
} // namespace

void StoreSettings::fromStoreRecord(const QJsonObject &o)
{
    Read r;
    r.storeName = text(o, "storeName");
    r.DL = text(o, "DL");
    r.address = text(o, "address");
    r.storeContact = text(o, "storeContact");
    r.storeEmail = text(o, "storeEmail");
    r.FSSAI = text(o, "FSSAI");
    r.GST = text(o, "GST");
    // The call matters for its throw alone: a bad list must refuse the record before a static
    // changes.
    textList(o, "termsAndConditions"); // kept by the bill terms, see termsOf
    r.allowCashDummyBilling = flag(o, "allowCashDummyBilling", false);
    r.allowNegativeInventory = flag(o, "allowNegativeInventory", false);
    r.allowNegativeInventoryAdjustment = flag(o, "allowNegativeInventoryAdjustment", true);
    r.saleDiscountSystematicOverride = flag(o, "saleDiscountSystematicOverride", false);
    r.allowWriteOff = flag(o, "allowWriteOff", false);
    r.isCrossSalesAllowed = flag(o, "isCrossSalesAllowed", false);
    r.autoSendBillWithDefaultWhatsappMsg = flag(o, "autoSendBillWithDefaultWhatsappMsg", false);
    r.showDiscountsForItems = flag(o, "showDiscountsForItems", false);
    r.defaultSidebarUserPreference = flag(o, "defaultSidebarUserPreference", false);
    r.totalStoresCount = integer(o, "totalStoresCount", 1);
    r.qrPaymentLinkForWhatsappMessage = flag(o, "qrPaymentLinkForWhatsappMessage", false);
    r.allowPaymentQrGeneration = flag(o, "allowPaymentQrGeneration", true);
    r.isRealTime = flag(o, "isRealTime", false);
    r.shortcutType = text(o, "shortcutType", QStringLiteral("default"));
    r.upiID = text(o, "upiID");
    // Checked, not kept.
    text(o, "purchaseListMinimumStock");
    text(o, "purchaseListMonthlyGrowth");
    integer(o, "b2bFlag", 0);
    text(o, "syncDuration");

    // No reader is called from here on, so a value of the wrong type cannot stop the copying
    // halfway.
    storeName = r.storeName;
    DL = r.DL;
    address = r.address;
    storeContact = r.storeContact;
    storeEmail = r.storeEmail;
    FSSAI = r.FSSAI;
    GST = r.GST;
    allowCashDummyBilling = r.allowCashDummyBilling;
    allowNegativeInventory = r.allowNegativeInventory;
    allowNegativeInventoryAdjustment = r.allowNegativeInventoryAdjustment;
    saleDiscountSystematicOverride = r.saleDiscountSystematicOverride;
    allowWriteOff = r.allowWriteOff;
    isCrossSalesAllowed = r.isCrossSalesAllowed;
    autoSendBillWithDefaultWhatsappMsg = r.autoSendBillWithDefaultWhatsappMsg;
    showDiscountsForItems = r.showDiscountsForItems;
    defaultSidebarUserPreference = r.defaultSidebarUserPreference;
    totalStoresCount = r.totalStoresCount;
    qrPaymentLinkForWhatsappMessage = r.qrPaymentLinkForWhatsappMessage;
    allowPaymentQrGeneration = r.allowPaymentQrGeneration;
    isRealTime = r.isRealTime;
    shortcutType = r.shortcutType;
    upiID = r.upiID;
}

QStringList StoreSettings::termsOf(const QJsonObject &store)
{
    // Reads the given record and touches no static, so the caller decides where the terms are
    // kept.
    return textList(store, "termsAndConditions");
}

void StoreSettings::resetToDefaults()
{
    // Each reader finds its key absent and returns its fallback, so no type error can arise.
    fromStoreRecord(QJsonObject{});
    // Needs its own reset because fromStoreRecord does not write it; without this the previous
    // value would outlive the reset.
    allowBackDateInvoiceBilling.reset();
}
