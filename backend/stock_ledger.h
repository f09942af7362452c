#pragma once

#include "database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The store's stock, kept by this one module for every handler that changes it: the units
// of a pack (the app's own rule), a batch's stock pair, one movement record per change, and
// the open negative stock of lines sold beyond stock from the placeholder batch.
class StockLedger {
public:
    // Movement kinds as the SKU statement reads them: the first two bring stock in.
    static const QString kOpeningStock;       // "manualInventoryUpload"
    static const QString kSaleReturn;         // "saleReturn"
    static const QString kSale;               // "sale"
    static const QString kNegativeAdjustment; // "negativeAdjustment": stock that settles a sale made beyond it
    static const QString kPlaceholderBatch;   // "Dummy001"
    // Stock of a purchase invoice: "purchase" brings it in (the statement counts it as
    // incoming); a smaller edit and a deleted invoice take it out again.
    static const QString kPurchase;           // "purchase"
    static const QString kPurchaseEdit;       // "purchaseEdit"
    static const QString kPurchaseDeleted;    // "purchaseDeleted"
    // Stock sent back to its supplier on a purchase or expiry return.
    static const QString kPurchaseReturn;     // "purchaseReturn"

    // Beyond this a JSON number no longer holds every whole count exactly.
    static constexpr qint64 kMaxUnits = qint64(1) << 53;

    StockLedger(Database &db, const QString &storeID);

    // The ledger's tables, indexes and triggers, made with the schema when the file opens; a
    // file of an older schema version gets what it lacks. Placeholder lines of every sale
    // stored, by whichever handler, are kept in an index by SKU and reported bill ID.
    static void createSchema(Database &db, int fromVersion);

    // Units in one pack of the text, by the app's rule ("10 x 10" is 100, "1x10" 10, "Strip of
    // 10 tablets" 10, no number 1). Throws BadRequest when its number is beyond a count.
    static qint64 unitsPerPack(const QString &pack);
    // packs × perPack + loose. Throws BadRequest naming the batch when that does not fit.
    static qint64 unitsOf(qint64 packs, qint64 loose, qint64 perPack, const QString &batchNo);

    // The store's batch by inventory ID (it must be of the SKU), else by SKU and batch number.
    // Throws NotFound.
    StoredDocument batch(const QString &inventoryID, const QString &skuID, const QString &batchNo);
    // The store's first batch of the SKU with that number; nothing when it has none.
    std::optional<StoredDocument> findBatch(const QString &skuID, const QString &batchNo);
    // The next free batch ID, "INV-" and six digits.
    static QString newInventoryID(Database &db);
    // Units of a batch's stock pair: its "sellableInventory" packs and loose units.
    static qint64 stockOf(const StoredDocument &batch);

    struct Movement {
        QString kind;
        QString billID;
        QString party; // the other side: the customer, the supplier
    };
    // Adds units to the batch's stock (negative ones take it; below nothing is refused),
    // stores the batch and writes the movement with the SKU's balance after it.
    void change(StoredDocument &batch, qint64 units, const Movement &movement);

    // The opening movement of every batch of the file, from the stock it holds, so each SKU's
    // statement starts from a balance (the seed).
    static void recordOpeningStock(Database &db);

    // A line sold from the placeholder batch.
    static bool isPlaceholder(const QJsonObject &line);
    // The bill's ID a report names for line i of a stored sale: its "invoiceID", the entry
    // for the line where that is a list (the compact counter's), else the record's ID.
    static QString salesIDOfLine(const StoredDocument &sale, qsizetype line);
    // The open negative stock of the SKUs, oldest sale first: the records of
    // "getCurrentNegativeInventory/".
    QJsonArray openNegativeStock(const QStringList &skuIDs);

    struct Settled {
        QString salesID;
        QString party;
        qint64 packs = 0;
        qint64 loose = 0;
    };
    // Marks open placeholder lines of the SKU as adjusted ("quantityAdjusted",
    // "tabletsAdjusted"), oldest first, only those of salesID when one is named (the ID the
    // report gave). Throws BadRequest when less is open than asked.
    QList<Settled> settleNegativeStock(const QString &skuID, const QString &salesID, qint64 packs, qint64 loose,
                                       const QString &batchNo);

    // Settles the "negativeInventoryToAdjust" list of a request (absent or null: nothing)
    // against the batches it names: each settlement takes its units from the batch as a
    // movement to the customer of the sale it settles, under movementID.
    void settleAdjustments(const QJsonValue &adjustments, const QString &movementID);

    // The name a bill gives its customer, for a movement's party.
    static QString partyOf(const QJsonObject &bill);

private:
    // The SKU's units in all the store's batches.
    qint64 skuUnits(const QString &skuID);

    Database &m_db;
    QString m_storeID;
};
