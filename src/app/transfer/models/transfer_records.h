#pragma once

#include "core/calculations/money.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The plain records of a transfer order between stores of one business.
namespace Transfer {

// A store open to transfer (not the store administration's record).
class Store {
public:
    QString storeID;
    QString storeName;
    QString unitNo;
    QString street;
    QString locality;
    QString area;
    QString city;
    QString pin;
    QString state;
    QString branch;

    // Every key is a text; absent or null gives the empty text, any other kind nothing.
    static std::optional<Store> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The non-empty parts from unit number to pin, joined by ", ".
    QString address() const;
    bool operator==(const Store &other) const = default;
};

// The product of a transfer row, as the product search gives it.
class Product {
public:
    QString skuID;
    QString productName;
    QString pack;
    QString gst;
    QString rackNo;
    QString boxNo;
    QString company;
    QString hsn;
    QString category;
    QString subCategory;
    bool sellLoose = false;
    QString packagingType;
    QString skuImage;
    QJsonArray type;
    qint64 totalQuantity = 0;
    qint64 totalTablets = 0;

    // Nothing when "skuID" is missing or not a text.
    static std::optional<Product> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The pack text's first number rounded half away from zero; 1 when there is none, it is
    // not above 0, or it rounds to 0 (a row must never divide by zero).
    qint64 packSize() const;
    bool operator==(const Product &other) const = default;
};

// The first number of a pack text, unrounded; 1 when there is none or it is not above 0.
double packNumber(const QString &pack);

// One sellable batch of a product.
class BatchInventory {
public:
    BatchInventory() = default;
    BatchInventory(QString batchNo, QString expiry, QString inventoryID, bool isAux, qint64 quantityBulk,
                   double effectivePrice, double mrp, qint64 quantityLoose);

    // From an inventory batch record of the SKU's stock.
    static BatchInventory fromInventoryRecord(const QJsonObject &record);
    // From a line of a past transfer.
    static BatchInventory fromTransferLine(const QJsonObject &line);

    QString inventoryID;
    QString batchNo;
    QString expiry;
    double mrp = 0;
    qint64 quantityBulk = 0;
    qint64 quantityLoose = 0;
    double effectivePrice = 0;
    double margin = 0;
    bool isAux = false;
    bool isLoose = false;

    QString expiryMMYY() const { return m_expiryMMYY; }
    QString expiryDDMMYYYY() const { return m_expiryDDMMYYYY; }
    // The parsed expiry; 1 January 2100 when it does not parse.
    QDateTime expiryDateTime() const;
    // The expiry parsed, nothing when it does not read as a date or date-time.
    std::optional<QDateTime> readableExpiry() const;

    QJsonObject toJson() const;
    bool operator==(const BatchInventory &other) const = default;

private:
    void setExpiryFormats();
    QString m_expiryMMYY;
    QString m_expiryDDMMYYYY;
};

// A batch chosen for a row with what is taken from it.
struct SelectedBatch {
    BatchInventory batch;
    qint64 quantityBulk = 0;
    qint64 quantityLoose = 0;

    QJsonObject toJson() const;
    bool operator==(const SelectedBatch &other) const = default;
};

// One row of the transfer grid. The cells' texts live here so the order survives its screen.
class TransferOrderItem {
public:
    TransferOrderItem() = default;
    TransferOrderItem(bool expanded, Product product, QList<SelectedBatch> batches);

    Product product;
    QList<SelectedBatch> selectedBatches;
    bool isExpanded = false;
    bool isSelected = false;
    QString itemName;
    QString batch;
    QString bulkQuantity;
    QString looseQuantity;
    std::optional<QString> itemError;
    std::optional<QString> batchError;
    std::optional<QString> quantityError;

    // Packs at the effective price, loose units at its share of one pack, each batch's part
    // to the paisa.
    Money totalAmount() const;
    QJsonObject toJson() const;
};

// One past transfer of the day.
class HistoryEntry {
public:
    QString inventoryTransferNo;
    Store storeData;
    QJsonArray inventoryList;
    qint64 itemsCount = 0;
    QString userName;
    bool isTransferIn = false;
    QDateTime timestamp;

    // Nothing when a required key ("storeData", "inventoryList", "itemsCount",
    // "isTransferIn", a readable "timestamp") is missing or of the wrong kind; why in error.
    static std::optional<HistoryEntry> fromJson(const QJsonObject &json, QString *error = nullptr);
    // Each line's packs at its effective price and loose units at the price over the unrounded
    // pack number, to the paisa.
    Money totalAmount() const;
};

// An expiry text of the server as a local date-time: ISO dates and date-times.
std::optional<QDateTime> parseExpiry(const QString &text);

} // namespace Transfer
