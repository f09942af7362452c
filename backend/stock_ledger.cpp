/*
 * Keeps a store's batch stock and the journal of its movements, and settles sales made before the
 * stock was there. A batch holds packs and loose units; the code turns the pair into single units,
 * does its sums there and splits the result again by the batch's pack size. A stock change stores
 * the batch and then adds a stock_movements row with the SKU's new balance. Sale lines on the
 * placeholder batch are filed in negative_stock by triggers, which reporting and settling use to
 * find the sales to open. The schema has to exist first, and a caller that wants several writes to
 * stand or fall together must hold the transaction itself.
 */
#include "stock_ledger.h"

#include "bill_checks.h"
#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "server.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

// These texts are stored in the kind column of stock_movements, so a changed one no longer matches
// the rows already written.
const QString StockLedger::kOpeningStock = QStringLiteral("manualInventoryUpload");
const QString StockLedger::kSaleReturn = QStringLiteral("saleReturn");
const QString StockLedger::kSale = QStringLiteral("sale");
const QString StockLedger::kNegativeAdjustment = QStringLiteral("negativeAdjustment");
// Compared with a line's batch number and inventory ID, and also written into the SQL text of the
// sales triggers. A database whose triggers exist keeps the value they were created with.
const QString StockLedger::kPlaceholderBatch = QStringLiteral("Dummy001");
const QString StockLedger::kPurchase = QStringLiteral("purchase");
const QString StockLedger::kPurchaseEdit = QStringLiteral("purchaseEdit");
const QString StockLedger::kPurchaseDeleted = QStringLiteral("purchaseDeleted");
const QString StockLedger::kPurchaseReturn = QStringLiteral("purchaseReturn");

namespace {

// Stands as the party of an opening movement when the batch names no supplier.
const QString kOpeningParty = QStringLiteral("Opening stock");

// A table name cannot be bound as an SQL parameter, so the statements below take it through arg()
// while their values are bound.
QString batchesTable()
{
    return QString::fromLatin1(tableName(Kind::InventoryBatches));
}

QString salesTable()
{
    return QString::fromLatin1(tableName(Kind::Sales));
}

// A count stored as a number or as numeric text; nothing when it is neither or not whole.
std::optional<qint64> countOf(const QJsonValue &value)
{
    // A missing or null field is a count of zero, not an unreadable one; a batch without loose
    // units may simply lack the field.
    if (value.isUndefined() || value.isNull())
        return 0;
    // JSON numbers arrive as doubles: 12.0 gives 12, while 2.5 gives nothing. The range is checked
    // before the cast, since casting a double that does not fit qint64 is undefined in C++.
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > double(StockLedger::kMaxUnits))
            return std::nullopt;
        return qint64(d);
    }
    // Text goes through the integer parser, so " 12 " gives 12 and "1.5" gives nothing. Blank text
    // counts as 0, like a missing field.
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok && std::llabs(n) <= StockLedger::kMaxUnits)
            return n;
        return value.toString().trimmed().isEmpty() ? std::optional<qint64>(0) : std::nullopt;
    }
    return std::nullopt;
}

// What a stored line records as a whole number, 0 when it holds none.
qint64 lineCount(const QJsonObject &line, const char *key)
{
    // Unreadable values become 0 here, unlike a batch's stock, which stockOf refuses when it
    // cannot read it.
    return countOf(line.value(QLatin1String(key))).value_or(0);
}

// Turns packs and loose units into single units: 3 packs of 10 and 4 loose are 34. The result may
// be negative, but must lie within kMaxUnits on either side of zero.
std::optional<qint64> checkedUnits(qint64 packs, qint64 loose, qint64 perPack)
{
    // The builtins return true on overflow instead of wrapping. The conditions run left to right,
    // so the sum is compared with the limits only when both the product and the addition fitted.
    qint64 product = 0;
    qint64 sum = 0;
    if (__builtin_mul_overflow(packs, perPack, &product) || __builtin_add_overflow(product, loose, &sum)
        || sum > StockLedger::kMaxUnits || sum < -StockLedger::kMaxUnits)
        return std::nullopt;
    return sum;
}

// The two halves are kept apart as optionals so that a caller can tell an unreadable count from a
// stock of zero.
struct StockPair {
    std::optional<qint64> packs;
    std::optional<qint64> loose;
};

// A batch without looseInventoryDetails yields an empty object there, and so 0 loose units.
StockPair pairOf(const QJsonObject &batch)
{
    return {countOf(batch.value(QLatin1String("sellableInventory"))),
            countOf(batch.value(QLatin1String("looseInventoryDetails")).toObject().value(QLatin1String("sellableInventory")))};
}

// Names the batch in error messages; the ID stands in when the batch number is empty.
QString batchName(const StoredDocument &batch)
{
    const QString batchNo = batch.doc.value(QLatin1String("batchNo")).toString();
    return batchNo.isEmpty() ? batch.id : batchNo;
}

// The batch's units; nothing when its pair is unreadable or does not fit.
std::optional<qint64> tryStockOf(const QJsonObject &batch)
{
    // Reads the same pack and pair as stockOf but reports failure by returning nothing, so that
    // skuUnits can pass over one bad batch and still total the others.
    const std::optional<qint64> perPack = PackSize::stockUnits(batch.value(QLatin1String("pack")).toString());
    const StockPair pair = pairOf(batch);
    if (!perPack || *perPack > StockLedger::kMaxUnits || !pair.packs || !pair.loose)
        return std::nullopt;
    return checkedUnits(*pair.packs, *pair.loose, *perPack);
}

// A null QString binds as SQL NULL; these columns hold an empty text instead.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Adds one journal row. The units are signed, the balance is that of the whole SKU after the
// movement, and both are split by the pack size of the batch that moved. perPack must not be zero,
// as it divides both.
void insertMovement(Database &db, const QString &storeID, const QString &skuID, const QString &inventoryID,
                    const QString &batchNo, const StockLedger::Movement &movement, qint64 units, qint64 perPack,
                    qint64 balance)
{
    // The split shows the size of the movement and leaves its direction to units: -25 units at 10
    // to the pack is stored as units -25, packs 2, loose 5.
    const qint64 moved = units < 0 ? -units : units;
    db.exec(QStringLiteral("INSERT INTO stock_movements (store_id, sku_id, inventory_id, batch_no, kind, units, "
                           "packs, loose, balance, balance_loose, party, created_at, bill_id) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {storeID, skuID, inventoryID, batchNo, movement.kind, units, moved / perPack, moved % perPack,
             balance / perPack, balance % perPack, notNull(movement.party), nowIsoUtc(), notNull(movement.billID)});
}

// The statement that files the placeholder lines of the sale row `row` (a trigger's NEW, or
// an alias the FROM clause `from` names) under their SKU and reported bill ID: the line's entry
// of an "invoiceID" list, else the "invoiceID" text, else the record's ID.
QString placeholderLinesOf(const QString &row, const QString &from = QString())
{
    // l.key is the line's position in medicineArray, counted from 0, so the third line looks up
    // '$.invoiceID[2]'. The type is fetched as well because only a text entry may serve as the
    // reported ID.
    const QString entry = QStringLiteral("json_extract(%1.doc, '$.invoiceID[' || l.key || ']')").arg(row);
    const QString entryType = QStringLiteral("json_type(%1.doc, '$.invoiceID[' || l.key || ']')").arg(row);
    // Two lines of one sale with the same SKU and reported ID share a primary key, and OR IGNORE
    // lets the second pass without an error. One row is enough, as the readers go through all the
    // lines of the sale it points to. The choice of ID must stay in step with salesIDOfLine, and
    // the placeholder test with isPlaceholder, or a filed sale would not be matched again.
    return QStringLiteral("INSERT OR IGNORE INTO negative_stock (store_id, sku_id, sales_id, sale_row, sale_order) "
                          "SELECT %1.store_id, json_extract(l.value, '$.skuID'), "
                          "CASE WHEN json_type(%1.doc, '$.invoiceID') = 'array' AND %3 = 'text' AND %2 <> '' THEN %2 "
                          "WHEN json_type(%1.doc, '$.invoiceID') = 'text' AND json_extract(%1.doc, '$.invoiceID') <> '' "
                          "THEN json_extract(%1.doc, '$.invoiceID') ELSE %1.id END, %1.id, %1.rowid "
                          "FROM %4json_each(%1.doc, '$.medicineArray') l "
                          "WHERE %1.kind IN ('sale', 'smallSale') AND %1.store_id IS NOT NULL "
                          "AND json_type(l.value, '$.skuID') = 'text' AND (json_extract(l.value, '$.batchNo') = '%5' "
                          "OR json_extract(l.value, '$.inventoryID') = '%5')")
        .arg(row, entry, entryType, from, StockLedger::kPlaceholderBatch);
}

// SQLite's ADD COLUMN fails on a column that exists, so the present columns are read first and a
// repeated run changes nothing.
void addMissingColumns(Database &db)
{
    QSet<QString> columns;
    for (const QVariantMap &row : db.select(QStringLiteral("PRAGMA table_info(stock_movements)")))
        columns.insert(row.value(QStringLiteral("name")).toString());
    // A file of the first version kept units only; its movements show no split or balance.
    const QList<QPair<QString, QString>> added{{QStringLiteral("packs"), QStringLiteral("INTEGER")},
                                               {QStringLiteral("loose"), QStringLiteral("INTEGER")},
                                               {QStringLiteral("balance"), QStringLiteral("INTEGER")},
                                               {QStringLiteral("balance_loose"), QStringLiteral("INTEGER")},
                                               {QStringLiteral("party"), QStringLiteral("TEXT NOT NULL DEFAULT ''")}};
    // A NOT NULL column can be added only with a default that is not null, which is why party
    // brings its empty text along. The number columns stay NULL in the older rows.
    for (const auto &[name, type] : added)
        if (!columns.contains(name))
            db.exec(QStringLiteral("ALTER TABLE stock_movements ADD COLUMN %1 %2").arg(name, type));
}

} // namespace

StockLedger::StockLedger(Database &db, const QString &storeID) : m_db(db), m_storeID(storeID) {}

// May run on each start, since its statements create only what is missing. The batches and sales
// tables must exist already, because indexes and triggers are made on them. The movement columns
// are completed before the indexes, and negative_stock is there before the triggers and the
// back-filling write to it.
void StockLedger::createSchema(Database &db, int fromVersion)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS stock_movements ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, store_id TEXT NOT NULL, sku_id TEXT NOT NULL, "
                           "inventory_id TEXT NOT NULL, batch_no TEXT NOT NULL, kind TEXT NOT NULL, "
                           "units INTEGER NOT NULL, created_at TEXT NOT NULL, bill_id TEXT NOT NULL, "
                           "packs INTEGER, loose INTEGER, balance INTEGER, balance_loose INTEGER, "
                           "party TEXT NOT NULL DEFAULT '')"));
    addMissingColumns(db);
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS stock_movements_sku ON stock_movements (store_id, sku_id)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS stock_movements_bill ON stock_movements (bill_id)"));
    // The newest batch ID (the longest, then the greatest) read from the index's end, not found
    // by sorting every batch for each new one: an upload of a whole stock file makes thousands.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS inventory_batches_id_length ON %1 (length(id), id)")
                .arg(batchesTable()));
    // The batches of a SKU, for its balance and the line look-up by batch number.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS inventory_batches_sku "
                           "ON %1 (store_id, json_extract(doc, '$.skuID'))")
                .arg(batchesTable()));
    // The placeholder lines of stored sales by SKU and by the bill ID the report names;
    // sale_order is the sale's place among the stored sales, oldest first. Triggers keep it
    // with the sales table, whoever writes a sale.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS negative_stock (store_id TEXT NOT NULL, sku_id TEXT NOT NULL, "
                           "sales_id TEXT NOT NULL, sale_row TEXT NOT NULL, sale_order INTEGER NOT NULL, "
                           "PRIMARY KEY (sale_row, sales_id, sku_id))"));
    // Serves both look-ups of negative stock: by store and SKU alone, or narrowed further by the
    // reported bill ID.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS negative_stock_sku ON negative_stock (store_id, sku_id, sales_id)"));
    const QString table = salesTable();
    // IF NOT EXISTS leaves a trigger of that name as it is. A change to placeholderLinesOf
    // therefore reaches an existing database only if its triggers are dropped first.
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sales_negative_stock_insert AFTER INSERT ON %1 BEGIN %2; END")
                .arg(table, placeholderLinesOf(QStringLiteral("NEW"))));
    // An update drops the sale's rows and files them afresh, so a changed SKU, batch or invoice ID
    // leaves no stale entry. Settling a line only raises its adjusted counts, so the line stays
    // filed; whether it is still open is decided from the sale document.
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sales_negative_stock_update AFTER UPDATE ON %1 BEGIN "
                           "DELETE FROM negative_stock WHERE sale_row = OLD.id; %2; END")
                .arg(table, placeholderLinesOf(QStringLiteral("NEW"))));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sales_negative_stock_delete AFTER DELETE ON %1 BEGIN "
                           "DELETE FROM negative_stock WHERE sale_row = OLD.id; END")
                .arg(table));
    // A file of the first version has sales the triggers never saw.
    if (fromVersion < 2)
        db.exec(placeholderLinesOf(QStringLiteral("s"), table + QStringLiteral(" s, ")));
}

// Throws where tryStockOf returns nothing. Callers multiply and divide by the result, so the limit
// on it is applied before any stock is worked out.
qint64 StockLedger::unitsPerPack(const QString &pack)
{
    const std::optional<qint64> units = PackSize::stockUnits(pack);
    if (!units || *units > kMaxUnits)
        throw BadRequest(QStringLiteral("The units in a pack \"%1\" are more than stock can count.").arg(pack));
    return *units;
}

// The throwing form of checkedUnits, for paths where a wrong figure must stop the request. batchNo
// serves the message only.
qint64 StockLedger::unitsOf(qint64 packs, qint64 loose, qint64 perPack, const QString &batchNo)
{
    const std::optional<qint64> units = checkedUnits(packs, loose, perPack);
    if (!units)
        throw BadRequest(QStringLiteral("The quantity of batch %1 (%2 packs of %3 units and %4 loose) is more than "
                                        "stock can count.")
                             .arg(batchNo)
                             .arg(packs)
                             .arg(perPack)
                             .arg(loose));
    return *units;
}

// An inventory ID takes precedence over the batch number, which then appears only in the message.
// The SKU must match as well, so an ID belonging to another item is reported as not found and its
// stock is not touched.
StoredDocument StockLedger::batch(const QString &inventoryID, const QString &skuID, const QString &batchNo)
{
    if (!inventoryID.isEmpty()) {
        const auto found = m_db.getInStore(Kind::InventoryBatches, inventoryID, m_storeID);
        if (!found || found->doc.value(QLatin1String("skuID")).toString() != skuID)
            throw NotFound(QStringLiteral("Batch %1 not found").arg(batchNo.isEmpty() ? inventoryID : batchNo));
        return *found;
    }
    std::optional<StoredDocument> found = findBatch(skuID, batchNo);
    if (!found)
        throw NotFound(QStringLiteral("Batch %1 not found").arg(batchNo));
    return *found;
}

// When a SKU has several batches of one number, the one with the lowest rowid is taken, so
// repeated calls agree. The json_extract on skuID is written exactly as in inventory_batches_sku,
// as SQLite uses an index on an expression only for the same expression.
std::optional<StoredDocument> StockLedger::findBatch(const QString &skuID, const QString &batchNo)
{
    const QList<QVariantMap> rows =
        m_db.select(QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') = ? AND "
                                   "json_extract(doc, '$.batchNo') = ? ORDER BY rowid LIMIT 1")
                        .arg(batchesTable()),
                    {m_storeID, skuID, batchNo});
    if (rows.isEmpty())
        return std::nullopt;
    return m_db.getInStore(Kind::InventoryBatches, rows.first().value(QStringLiteral("id")).toString(), m_storeID);
}

// Gives the number after the highest one, across all stores. Nothing is reserved: a batch must be
// stored under its ID before the next one is asked for, or both get the same.
QString StockLedger::newInventoryID(Database &db)
{
    // Length comes before text because the padding ends at six digits: INV-1000000 must rank above
    // INV-999999, which plain text order would reverse.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT id FROM %1 WHERE id LIKE 'INV-%' ORDER BY length(id) DESC, id DESC LIMIT 1").arg(batchesTable()));
    qint64 last = 0;
    // mid(4) skips "INV-". A tail that is no number reads as 0, and counting then starts from
    // INV-000001.
    if (!rows.isEmpty())
        last = rows.first().value(QStringLiteral("id")).toString().mid(4).toLongLong();
    QString id;
    // Steps past IDs already taken, which matters when the number read above was not the highest
    // in use.
    do
        id = QStringLiteral("INV-%1").arg(++last, 6, 10, QLatin1Char('0'));
    while (db.get(Kind::InventoryBatches, id));
    return id;
}

// The strict reading of a batch's stock: a pack size or count that cannot be used throws, so that
// no change is worked out from a guessed figure.
qint64 StockLedger::stockOf(const StoredDocument &batch)
{
    const qint64 perPack = unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
    const StockPair pair = pairOf(batch.doc);
    if (!pair.packs || !pair.loose)
        throw BadRequest(QStringLiteral("The stock of batch %1 is not a count.").arg(batchName(batch)));
    return unitsOf(*pair.packs, *pair.loose, perPack, batchName(batch));
}

// Adds up single units, so batches of different pack sizes can be totalled: 2 packs of 10 with 3
// loose and 1 pack of 15 make 38. It reads the stored documents, so a change counts only once it
// has been put.
qint64 StockLedger::skuUnits(const QString &skuID)
{
    const QList<QVariantMap> rows = m_db.select(
        QStringLiteral("SELECT doc FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') = ?").arg(batchesTable()),
        {m_storeID, skuID});
    qint64 total = 0;
    for (const QVariantMap &row : rows) {
        const QJsonObject doc = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        // A batch whose stock cannot be read counts for nothing here; selling from it is refused.
        const std::optional<qint64> units = tryStockOf(doc);
        qint64 sum = 0;
        if (units && !__builtin_add_overflow(total, *units, &sum))
            total = sum;
    }
    return total;
}

// Adds signed units to a batch, negative ones taking stock out. The checks come before the first
// edit, so a refused change leaves both the passed document and the stored one as they were. On
// success the passed batch holds the new stock and can be handed in again for the next change.
void StockLedger::change(StoredDocument &batch, qint64 units, const Movement &movement)
{
    const qint64 perPack = unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
    const qint64 stock = stockOf(batch);
    qint64 after = 0;
    // Example: 3 packs of 10 and 4 loose are 34 units; a change of -6 leaves 28, stored below as 2
    // packs and 8 loose. A pack is thus opened without a separate step.
    if (__builtin_add_overflow(stock, units, &after) || after > kMaxUnits)
        throw BadRequest(QStringLiteral("The stock of batch %1 would be more than stock can count.").arg(batchName(batch)));
    if (after < 0)
        throw BadRequest(QStringLiteral("Not enough stock in batch %1: %2 units asked, %3 in stock.")
                             .arg(batchName(batch))
                             .arg(-units)
                             .arg(stock));
    // The stock pair only: the batch's bought "quantity" stays what was bought.
    batch.doc.insert(QStringLiteral("sellableInventory"), after / perPack);
    // Works on a copy of the nested object and puts it back whole, which keeps its other fields.
    QJsonObject loose = batch.doc.value(QLatin1String("looseInventoryDetails")).toObject();
    loose.insert(QStringLiteral("sellableInventory"), after % perPack);
    batch.doc.insert(QStringLiteral("looseInventoryDetails"), loose);
    // The batch has to be stored before the movement is written, because skuUnits reads the
    // balance from the table and would otherwise give the one before this change.
    m_db.put(Kind::InventoryBatches, batch);
    const QString skuID = batch.doc.value(QLatin1String("skuID")).toString();
    insertMovement(m_db, m_storeID, skuID, batch.id, batch.doc.value(QLatin1String("batchNo")).toString(), movement,
                   units, perPack, skuUnits(skuID));
}

// Writes the first movements for the batches already in the database, over all stores. It does not
// look for earlier opening rows, so it belongs to a journal that has none; a second run would add
// them again. The batches themselves are not altered.
void StockLedger::recordOpeningStock(Database &db)
{
    // A seeded purchase return sent its packs back after they came in: the batch's stock is
    // what was left, so its opening counts them too and the return's movement takes them out.
    struct SeededReturn {
        QString returnNo;
        QString party;
        double packs = 0;
    };
    QHash<QString, QList<SeededReturn>> returnsByBatch;
    for (const StoredDocument &ret : db.listAll(Kind::PurchaseReturns)) {
        for (const QJsonValue &value : ret.doc.value(QLatin1String("returnSKU")).toArray()) {
            const QJsonObject line = value.toObject();
            // Quantities may be stored as numbers or as text, so both go through text. They are
            // read as fractions of packs and become whole units only once the batch's pack size is
            // known.
            const std::optional<double> packs = NumberText::toDouble(line.value(QLatin1String("quantity")).toVariant().toString());
            const std::optional<double> free =
                NumberText::toDouble(line.value(QLatin1String("freeQuantity")).toVariant().toString());
            // The line break keeps the parts of the key apart: SKU "A1" with batch "2" must not
            // meet SKU "A" with batch "12".
            const QString key = ret.storeID + QLatin1Char('\n') + line.value(QLatin1String("skuID")).toString()
                                + QLatin1Char('\n') + line.value(QLatin1String("batch")).toString();
            // Free packs left the stock with the paid ones, so they count as returned too.
            returnsByBatch[key].append({ret.doc.value(QLatin1String("returnNo")).toString(),
                                        ret.doc.value(QLatin1String("supplierName")).toString().trimmed(),
                                        packs.value_or(0) + free.value_or(0)});
        }
    }
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT id, store_id, doc FROM %1 ORDER BY rowid").arg(batchesTable()));
    // Each SKU's balance grows batch by batch, as if they were uploaded one after another.
    QHash<QString, qint64> running;
    for (const QVariantMap &row : rows) {
        StoredDocument batch;
        batch.id = row.value(QStringLiteral("id")).toString();
        batch.storeID = row.value(QStringLiteral("store_id")).toString();
        batch.doc = QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
        if (batch.storeID.isEmpty() || isPlaceholder(batch.doc))
            continue;
        const qint64 perPack = unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
        const QString skuID = batch.doc.value(QLatin1String("skuID")).toString();
        const QString batchNo = batch.doc.value(QLatin1String("batchNo")).toString();
        // Each batch answers for its returns once, the first of its number.
        const QList<SeededReturn> returned =
            returnsByBatch.take(batch.storeID + QLatin1Char('\n') + skuID + QLatin1Char('\n') + batchNo);
        QList<qint64> returnedUnits;
        // Starts from what is left and adds the returns back. With 8 packs of 10 left and 2
        // returned, the opening is 100 units, and the return's own movement of -20 brings the
        // balance to 80.
        qint64 units = stockOf(batch);
        for (const SeededReturn &ret : returned) {
            // A return may hold part of a pack, as 1.5 packs of 10 make 15 units. The product is a
            // double, so it is brought to a whole number before it is added.
            const std::optional<qint64> whole = NumberText::nearestWhole(ret.packs * double(perPack));
            if (!whole || *whole <= 0 || *whole > kMaxUnits || __builtin_add_overflow(units, *whole, &units))
                throw BadRequest(QStringLiteral("Return %1 of batch %2 is no count of units.").arg(ret.returnNo, batchNo));
            returnedUnits.append(*whole);
        }
        // A SKU seen for the first time starts at 0. The reference is used down to the end of this
        // pass, so nothing may be inserted into running in between, as that could move its
        // entries.
        qint64 &balance = running[batch.storeID + QLatin1Char('\n') + skuID];
        if (__builtin_add_overflow(balance, units, &balance))
            throw BadRequest(QStringLiteral("The stock of SKU %1 is more than stock can count.").arg(skuID));
        const QString supplier = batch.doc.value(QLatin1String("supplierName")).toString().trimmed();
        insertMovement(db, batch.storeID, skuID, batch.id, batchNo,
                       Movement{kOpeningStock, QString(), supplier.isEmpty() ? kOpeningParty : supplier}, units,
                       perPack, balance);
        // The returns follow the opening row, each lowering the running balance, so the batch's
        // last row agrees with the stock it really holds.
        for (qsizetype i = 0; i < returned.size(); ++i) {
            balance -= returnedUnits.at(i);
            insertMovement(db, batch.storeID, skuID, batch.id, batchNo,
                           Movement{kPurchaseReturn, returned.at(i).returnNo, returned.at(i).party},
                           -returnedUnits.at(i), perPack, balance);
        }
    }
    // take() removed the returns of each batch handled, so whatever remains belongs to no batch
    // and would be missing from the journal.
    if (!returnsByBatch.isEmpty())
        throw BadRequest(QStringLiteral("A seeded return names a batch the stock does not hold: %1.")
                             .arg(returnsByBatch.keys().first().replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

// Either field is enough to mark a line. The SQL in placeholderLinesOf makes the same test and
// must change together with this one.
bool StockLedger::isPlaceholder(const QJsonObject &line)
{
    return line.value(QLatin1String("batchNo")).toString() == kPlaceholderBatch
           || line.value(QLatin1String("inventoryID")).toString() == kPlaceholderBatch;
}

QString StockLedger::salesIDOfLine(const StoredDocument &sale, qsizetype line)
{
    // As the index's triggers file it.
    const QJsonValue invoice = sale.doc.value(QLatin1String("invoiceID"));
    // A list gives each line its own ID by position. Past the end of the list at() yields an
    // undefined value, hence an empty text, and the sale's own ID is used, as it is for an empty
    // entry.
    const QString id = invoice.isArray() ? invoice.toArray().at(line).toString() : invoice.toString();
    return id.isEmpty() ? sale.id : id;
}

namespace {

// What a placeholder line still owes. Packs and loose units are judged separately, and one may be
// negative while the other is open.
struct OpenLine {
    qint64 packs = 0;
    qint64 loose = 0;
    bool isOpen() const { return packs > 0 || loose > 0; }
};

// Sold less already adjusted: 3 packs sold and 1 adjusted leave 2 open. The line is never reduced
// itself, so the bill keeps what was sold.
OpenLine openOf(const QJsonObject &line)
{
    return {lineCount(line, "quantity") - lineCount(line, "quantityAdjusted"),
            lineCount(line, "tablets") - lineCount(line, "tabletsAdjusted")};
}

} // namespace

// Takes the first name that is not blank, the patient's in userDetails before the others, and
// returns an empty text when the bill names nobody.
QString StockLedger::partyOf(const QJsonObject &bill)
{
    const QJsonObject user = bill.value(QLatin1String("userDetails")).toObject();
    for (const QString &name : {user.value(QLatin1String("patientName")).toString(),
                                user.value(QLatin1String("name")).toString(),
                                bill.value(QLatin1String("patientName")).toString()})
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    return {};
}

// Lists the placeholder lines still owed for the given SKUs, oldest sale first and in bill order
// within a sale. An empty list of SKUs gives an empty result, not every SKU.
QJsonArray StockLedger::openNegativeStock(const QStringList &skuIDs)
{
    QJsonArray details;
    if (skuIDs.isEmpty())
        return details;
    const QSet<QString> wanted(skuIDs.cbegin(), skuIDs.cend());
    // The IDs travel as one JSON text that json_each unfolds, so the statement has a fixed number
    // of parameters however many SKUs are asked for.
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(skuIDs)).toJson(QJsonDocument::Compact));
    // A sale can have several rows, one for each SKU and reported ID. Grouping opens each sale
    // once, so its lines are not listed twice.
    const QList<QVariantMap> rows = m_db.select(
        QStringLiteral("SELECT sale_row, min(sale_order) AS o FROM negative_stock WHERE store_id = ? "
                       "AND sku_id IN (SELECT value FROM json_each(?)) GROUP BY sale_row ORDER BY o"),
        {m_storeID, list});
    for (const QVariantMap &row : rows) {
        const auto sale = m_db.getInStore(Kind::Sales, row.value(QStringLiteral("sale_row")).toString(), m_storeID);
        if (!sale)
            continue;
        const QJsonArray lines = sale->doc.value(QLatin1String("medicineArray")).toArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines.at(i).toObject();
            // The index only says that the sale has a placeholder line for one of the SKUs. Its
            // other lines, and those settled since, are sorted out here.
            const OpenLine open = openOf(line);
            const QString skuID = line.value(QLatin1String("skuID")).toString();
            if (!isPlaceholder(line) || !open.isOpen() || !wanted.contains(skuID))
                continue;
            details.append(QJsonObject{
                {QStringLiteral("skuID"), skuID},
                {QStringLiteral("medicineName"), line.value(QLatin1String("medicineName")).toString()},
                {QStringLiteral("pack"), line.value(QLatin1String("pack")).toString()},
                {QStringLiteral("salesID"), salesIDOfLine(*sale, i)},
                {QStringLiteral("userID"),
                 sale->doc.value(QLatin1String("userDetails")).toObject().value(QLatin1String("userID")).toString()},
                {QStringLiteral("quantityToAdjust"), std::max<qint64>(0, open.packs)},
                {QStringLiteral("tabletsToAdjust"), std::max<qint64>(0, open.loose)},
            });
        }
    }
    return details;
}

// Spreads the packs and loose units over the open lines, oldest sale first, and returns one piece
// for each line it touched. The two counts are used up separately; a pack is not broken to cover
// loose units. Neither may be negative on entry.
QList<StockLedger::Settled> StockLedger::settleNegativeStock(const QString &skuID, const QString &salesID, qint64 packs,
                                                             qint64 loose, const QString &batchNo)
{
    const QList<QVariantMap> rows =
        salesID.isEmpty()
            ? m_db.select(QStringLiteral("SELECT sale_row, min(sale_order) AS o FROM negative_stock WHERE store_id = ? "
                                         "AND sku_id = ? GROUP BY sale_row ORDER BY o"),
                          {m_storeID, skuID})
            : m_db.select(QStringLiteral("SELECT sale_row, min(sale_order) AS o FROM negative_stock WHERE store_id = ? "
                                         "AND sku_id = ? AND sales_id = ? GROUP BY sale_row ORDER BY o"),
                          {m_storeID, skuID, salesID});
    QList<Settled> settled;
    for (const QVariantMap &row : rows) {
        if (packs <= 0 && loose <= 0)
            break;
        std::optional<StoredDocument> sale =
            m_db.getInStore(Kind::Sales, row.value(QStringLiteral("sale_row")).toString(), m_storeID);
        if (!sale)
            continue;
        QJsonArray lines = sale->doc.value(QLatin1String("medicineArray")).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < lines.size() && (packs > 0 || loose > 0); ++i) {
            QJsonObject line = lines.at(i).toObject();
            if (!isPlaceholder(line) || line.value(QLatin1String("skuID")).toString() != skuID)
                continue;
            // One sale can carry different IDs on its lines, so a sale found by salesID may still
            // hold lines that belong to another ID.
            const QString lineSalesID = salesIDOfLine(*sale, i);
            if (!salesID.isEmpty() && lineSalesID != salesID)
                continue;
            const OpenLine open = openOf(line);
            // Takes what the line still owes, but no more than is left to give. With 5 packs to
            // settle and lines owing 3 and 4, the first takes 3 and the second 2, staying open for
            // 2. An overadjusted line has a negative rest, which the clamp turns into 0.
            const qint64 takePacks = std::clamp<qint64>(open.packs, 0, packs);
            const qint64 takeLoose = std::clamp<qint64>(open.loose, 0, loose);
            if (takePacks == 0 && takeLoose == 0)
                continue;
            line.insert(QStringLiteral("quantityAdjusted"), lineCount(line, "quantityAdjusted") + takePacks);
            line.insert(QStringLiteral("tabletsAdjusted"), lineCount(line, "tabletsAdjusted") + takeLoose);
            lines[i] = line;
            packs -= takePacks;
            loose -= takeLoose;
            changed = true;
            settled.append(Settled{lineSalesID, partyOf(sale->doc), takePacks, takeLoose});
        }
        // A sale is stored once, after its lines are done, and only if one of them changed.
        if (changed) {
            sale->doc.insert(QStringLiteral("medicineArray"), lines);
            m_db.put(Kind::Sales, *sale);
        }
    }
    // Anything left over means that more was asked than the matching lines owe. The throw keeps
    // the caller from taking that stock out of the batch.
    if (packs > 0 || loose > 0)
        throw BadRequest(QStringLiteral("The adjustment of batch %1 is more than its open negative stock.").arg(batchNo));
    return settled;
}

// Matches stock that has arrived with earlier sales from the placeholder batch: the sales' lines
// are marked as adjusted, and the same units leave the real batch. A missing or null field means
// there is nothing to settle.
void StockLedger::settleAdjustments(const QJsonValue &adjustments, const QString &movementID)
{
    if (adjustments.isUndefined() || adjustments.isNull())
        return;
    if (!adjustments.isArray())
        throw BadRequest(QStringLiteral("The field \"negativeInventoryToAdjust\" must be a list."));
    const QString a = QStringLiteral("an adjustment");
    for (const QJsonValue &value : adjustments.toArray()) {
        if (!value.isObject())
            throw BadRequest(QStringLiteral("Every adjustment must be an object."));
        const QJsonObject adjustment = value.toObject();
        const QString skuID = BillChecks::textField(adjustment, QStringLiteral("skuID"), a, false);
        const QString batchNo = BillChecks::textField(adjustment, QStringLiteral("batchNo"), a, false);
        const qint64 packs = BillChecks::wholeNumber(adjustment, QStringLiteral("quantityAdjusting"), a);
        const qint64 loose = BillChecks::wholeNumber(adjustment, QStringLiteral("tabletsAdjusting"), a);
        if (packs < 0 || loose < 0)
            throw BadRequest(QStringLiteral("The quantities of an adjustment must not be negative."));
        StoredDocument stock = batch(QString(), skuID, batchNo);
        const qint64 perPack = unitsPerPack(stock.doc.value(QLatin1String("pack")).toString());
        // Checked for the whole adjustment before any sale is marked. The pieces add up to exactly
        // these packs and loose units, so the deductions below stay within the stock.
        if (unitsOf(packs, loose, perPack, batchNo) > stockOf(stock))
            throw BadRequest(QStringLiteral("The adjustment of batch %1 is more than its stock.").arg(batchNo));
        // The ID "getCurrentNegativeInventory/" reported for the sale, or none: oldest first.
        const QString salesID = BillChecks::textField(adjustment, QStringLiteral("salesID"), a);
        // The settling runs to its end before the first deduction. Each piece then gets a movement
        // of its own, so the journal can name the customer of each sale, and change() keeps stock
        // up to date from one piece to the next.
        for (const Settled &piece : settleNegativeStock(skuID, salesID, packs, loose, batchNo))
            change(stock, -unitsOf(piece.packs, piece.loose, perPack, batchNo),
                   {kNegativeAdjustment, movementID, piece.party});
    }
}
