#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace InventoryHome {

// The SKU of a home batch row.
struct Sku {
    Q_GADGET
    Q_PROPERTY(QString medicine_name MEMBER medicine_name)
    Q_PROPERTY(QString skuID MEMBER skuID)
    Q_PROPERTY(QString hsn MEMBER hsn)
public:
    QString medicine_name;
    QString skuID;
    QString hsn;

    static Sku fromJson(const QJsonObject &map);
    bool operator==(const Sku &) const = default;
};

// The supplier of a home batch row.
struct Supplier {
    Q_GADGET
    Q_PROPERTY(QString entityName MEMBER entityName)
    Q_PROPERTY(QString supplierID MEMBER supplierID)
public:
    QString entityName;
    QString supplierID;

    static Supplier fromJson(const QJsonObject &map);
    bool operator==(const Supplier &) const = default;
};

// One batch row of the inventory home. Its fields are also readable by name
// (value()), so code handling rows of either inventory model can read them alike.
struct InventoryModel {
    Q_GADGET
    Q_PROPERTY(bool isAux MEMBER isAux)
    Q_PROPERTY(QVariant purchaseDate READ purchaseDateValue)
    Q_PROPERTY(QVariant expiry READ expiryValue)
    Q_PROPERTY(QVariant supplier READ supplierValue)
    Q_PROPERTY(QVariant sku READ skuValue)
    Q_PROPERTY(QString pack MEMBER pack)
    Q_PROPERTY(QString batch MEMBER batch)
    Q_PROPERTY(QVariant inventoryID READ inventoryIDValue)
    Q_PROPERTY(QString gst MEMBER gst)
    Q_PROPERTY(double mrp MEMBER mrp)
    Q_PROPERTY(qint64 quantityBulk MEMBER quantityBulk)
    Q_PROPERTY(qint64 quantityLoose MEMBER quantityLoose)
    Q_PROPERTY(qint64 inventoryStatus MEMBER inventoryStatus)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(double effectivePurchasePrice MEMBER effectivePurchasePrice)
    Q_PROPERTY(double pRate MEMBER pRate)
    Q_PROPERTY(double margin MEMBER margin)
    Q_PROPERTY(double regLoosePrice MEMBER regLoosePrice)
    Q_PROPERTY(double regBulkPrice MEMBER regBulkPrice)
    Q_PROPERTY(double preLoosePrice MEMBER preLoosePrice)
    Q_PROPERTY(double preBulkPrice MEMBER preBulkPrice)
    Q_PROPERTY(QString regLooseDiscount MEMBER regLooseDiscount)
    Q_PROPERTY(QString regBulkDiscount MEMBER regBulkDiscount)
    Q_PROPERTY(QString preLooseDiscount MEMBER preLooseDiscount)
    Q_PROPERTY(QString preBulkDiscount MEMBER preBulkDiscount)
    Q_PROPERTY(bool sellLoose MEMBER sellLoose)
public:
    bool isAux = false;
    std::optional<QDateTime> purchaseDate;
    std::optional<QDateTime> expiry;
    std::optional<Supplier> supplier;
    std::optional<Sku> sku;
    QString pack;
    QString batch;
    std::optional<QString> inventoryID;
    QString gst = QStringLiteral("NA");
    double mrp = 0;
    qint64 quantityBulk = 0;
    qint64 quantityLoose = 0;
    qint64 inventoryStatus = 1;
    QString status;
    double effectivePurchasePrice = 0;
    double pRate = 0;
    double margin = 0;
    double regLoosePrice = 0;
    double regBulkPrice = 0;
    double preLoosePrice = 0;
    double preBulkPrice = 0;
    // Initial texts of the discount fields.
    QString regLooseDiscount = QStringLiteral("0");
    QString regBulkDiscount = QStringLiteral("0");
    QString preLooseDiscount = QStringLiteral("0");
    QString preBulkDiscount = QStringLiteral("0");
    bool sellLoose = false;

    // What reading many rows keeps between them: the local midnights made so far by day
    // (making one asks the system's time zone, and a reply's batches share few days) and the
    // texts rows repeat (small whole numbers, status names). One per thread.
    struct ReadCache {
        QHash<qint64, QDateTime> midnights; // by Julian day
        QHash<qint64, QString> wholeTexts;
        QString statusNames[9];

        QDateTime midnightOf(const QDate &date);
    };
    using DateCache = ReadCache;

    // From a row map. Throws std::runtime_error when "quantityBulk", "quantityLoose" or
    // "inventoryStatus" is not a whole number, or "isSelected" is not a truth value.
    static InventoryModel fromJson(const QJsonObject &map, DateCache *dates = nullptr);

    // A batch record of a reply read as its row map would be, without making the map; the
    // same refusals as rowMapOf.
    static InventoryModel fromBatchRecord(const QJsonObject &record, DateCache *dates = nullptr);
    // The row map of a batch record, which fromJson reads. Throws std::runtime_error when
    // "inventoryStatus" is missing or not a whole number, or "quantity" or "tablets" is not one.
    static QJsonObject rowMapOf(const QJsonObject &record);
    // The name of an inventory status code: 0 "Banned" .. 8 "Writeoff", otherwise "Unknown".
    static QString statusName(qint64 code);

    // The field of that name; an invalid value for an unknown name or an absent field.
    QVariant value(const QString &name) const;

    // The margin over the MRP in percent, not rounded; 0 when the MRP is 0, so an
    // unpriced batch never shows NaN or infinity.
    static double marginOf(double mrp, double effectivePurchasePrice);

    // "yyyy-MM-dd" (the server's form) as the local midnight of that day; nothing for an
    // empty or unreadable text.
    static std::optional<QDateTime> parseDate(const QJsonValue &value, DateCache *dates = nullptr);
    // The day of a "yyyy-MM-dd" text read by hand, the common form; nothing for any other
    // text (parseDate reads those its slower way). An invalid date for no such day.
    static std::optional<QDate> quickDate(const QString &text);
    // A batch record as fromBatchRecord reads it, its two dates given already read.
    static InventoryModel fromBatchRecord(const QJsonObject &record, ReadCache &cache,
                                          std::optional<QDateTime> purchaseDate, std::optional<QDateTime> expiry);

    bool operator==(const InventoryModel &) const = default;

private:
    QVariant purchaseDateValue() const { return purchaseDate ? QVariant(*purchaseDate) : QVariant(); }
    QVariant expiryValue() const { return expiry ? QVariant(*expiry) : QVariant(); }
    QVariant supplierValue() const { return supplier ? QVariant::fromValue(*supplier) : QVariant(); }
    QVariant skuValue() const { return sku ? QVariant::fromValue(*sku) : QVariant(); }
    QVariant inventoryIDValue() const { return inventoryID ? QVariant(*inventoryID) : QVariant(); }
};

} // namespace InventoryHome

Q_DECLARE_METATYPE(InventoryHome::Sku)
Q_DECLARE_METATYPE(InventoryHome::Supplier)
Q_DECLARE_METATYPE(InventoryHome::InventoryModel)
