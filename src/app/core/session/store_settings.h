#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The store's details and switches from the store-details reply, with defaults.
struct StoreSettings {
    static QString storeName;
    static QString DL;
    static QString address;
    static QString storeContact;
    static QString storeEmail;
    static QString FSSAI;
    static QString GST;
    static bool allowCashDummyBilling;
    static bool allowNegativeInventory;
    static bool allowNegativeInventoryAdjustment;
    static bool saleDiscountSystematicOverride;
    static bool allowWriteOff;
    static bool isCrossSalesAllowed;
    static bool autoSendBillWithDefaultWhatsappMsg;
    static bool showDiscountsForItems;
    static bool defaultSidebarUserPreference;
    static std::optional<bool> allowBackDateInvoiceBilling; // set only by administration
    static int totalStoresCount;
    static bool qrPaymentLinkForWhatsappMessage;
    static bool allowPaymentQrGeneration;
    static bool isRealTime;
    static QString shortcutType;
    static QString upiID;

    // Fills every setting from a store record, each with its default when
    // missing or null. Throws std::invalid_argument, keeping nothing, when a
    // value (the bill terms and the unkept keys included) has another type.
    static void fromStoreRecord(const QJsonObject &store);
    // The record's bill terms ("termsAndConditions", a list of texts; empty
    // when missing or null); throws std::invalid_argument for another type.
    static QStringList termsOf(const QJsonObject &store);
    static void resetToDefaults();
};
