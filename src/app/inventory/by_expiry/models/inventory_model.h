#pragma once

#include "core/calculations/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace InventoryByExpiry {

// The item of a batch, copied from the batch's JSON.
struct Sku {
    std::optional<QString> skuID;
    std::optional<QString> medicine_name;
    std::optional<QString> hsn;

    friend bool operator==(const Sku &, const Sku &) = default;
};

// The supplier of a batch, copied from the batch's JSON.
struct Supplier {
    std::optional<QString> supplierID;
    std::optional<QString> entityName;

    friend bool operator==(const Supplier &, const Supplier &) = default;
};

// The label of the month or card the table was opened for.
struct InventoryExpiry {
    QString month;
};

// One inventory batch of the table by expiry or category. The controller's
// lists, its selection and the dialogs share one object per batch and change
// it in place.
struct InventoryModel {
    std::optional<QString> inventoryID;
    bool isAux = false;
    std::optional<QDateTime> purchaseDate;
    std::optional<QDateTime> expiry;
    std::optional<double> quantityBulk;
    std::optional<double> quantityLoose;
    std::optional<Supplier> supplier;
    std::optional<Sku> sku;
    std::optional<QString> pack;
    std::optional<QString> batch;
    std::optional<Money> mrp;
    std::optional<Money> pRate;
    std::optional<QString> gst;
    std::optional<QString> status;
    std::optional<int> inventoryStatus;
    std::optional<Money> effectivePurchasePrice;
    std::optional<double> margin;
    bool sellLoose = false;
    std::optional<Money> regLoosePrice;
    std::optional<Money> regBulkPrice;
    std::optional<Money> preLoosePrice;
    std::optional<Money> preBulkPrice;
    // The editable discount texts in percent; a record made in code starts at "0.0".
    QString regLooseDiscount = QStringLiteral("0.0");
    QString regBulkDiscount = QStringLiteral("0.0");
    QString preLooseDiscount = QStringLiteral("0.0");
    QString preBulkDiscount = QStringLiteral("0.0");
    bool isSelected = false;
    bool isViewMode = true;

    // Lenient reading of a batch map: a value of the wrong kind leaves its
    // field absent (or at its default), never an error. The map's values may
    // also be a QDateTime, a Supplier or an Sku, taken as they are.
    static InventoryModel fromJson(const QVariantMap &map);
    static InventoryModel fromJson(const QJsonObject &json);

    // The item name the filters and dialogs use: the SKU's medicine_name, empty when none.
    QString itemName() const;
    // The supplier's name, empty when none.
    QString supplierName() const;
    // Packs plus loose units are both 0 (an absent quantity counts as 0).
    bool isEmptyStock() const;
    // The margin to show or write: 0 for a batch without an MRP above 0, where a
    // margin means nothing, and for a margin that is not a finite number.
    double shownMargin() const;
};

// The one object of a batch that every list of the table holds.
using InventoryRecordPtr = QSharedPointer<InventoryModel>;

// The parts of fromJson, open to the table's conversion and to tests.
namespace Parse {
// No date for a missing value or the empty text; a QDateTime as it is;
// an integer as milliseconds since the epoch (local time); any other value's
// text as an ISO-8601 date or date-time.
std::optional<QDateTime> parseDate(const QVariant &value);
std::optional<Supplier> parseSupplier(const QVariant &value);
std::optional<Sku> parseSku(const QVariant &value);
} // namespace Parse

} // namespace InventoryByExpiry

Q_DECLARE_METATYPE(InventoryByExpiry::Sku)
Q_DECLARE_METATYPE(InventoryByExpiry::Supplier)
