// Sales orders and returns: stored with their stock changes in one
// transaction, every change of stock written as one movement record.
#include "handlers.h"
#include "server.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

const QString kSale = QStringLiteral("sale");
const QString kSmallSale = QStringLiteral("smallSale");
const QString kReturn = QStringLiteral("return");
const QString kSmallSalesDraft = QStringLiteral("smallSales");
const QString kPlaceholderBatch = QStringLiteral("Dummy001");
constexpr int kMaxLines = 500;
constexpr qint64 kMaxUnits = 100000000;

QJsonObject jsonBody(ApiRequest &request)
{
    return request.jsonBodyObject();
}

// An order member: an object, empty when the bill has no lines.
QJsonObject orderOf(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw BadRequest(QStringLiteral("The field \"%1\" must be an object.").arg(key));
    return value.toObject();
}

qint64 wholeNumber(const QJsonObject &object, const QString &key, const QString &where, bool required = true)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() && !required)
        return 0;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) || std::fabs(number) > kMaxUnits)
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a whole number.").arg(key, where));
    return qint64(number);
}

QString textField(const QJsonObject &object, const QString &key, const QString &where, bool allowEmpty = true)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (!allowEmpty)
            throw BadRequest(QStringLiteral("The field \"%1\" of %2 is required.").arg(key, where));
        return {};
    }
    if (!value.isString())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be text.").arg(key, where));
    const QString text = value.toString().trimmed();
    if (!allowEmpty && text.isEmpty())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 is required.").arg(key, where));
    return text;
}

// Pack size: the first number of the pack text, 1 when there is none.
qint64 packSize(const QString &pack)
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = number.match(pack);
    const qint64 size = m.hasMatch() ? m.captured(0).toLongLong() : 1;
    return size > 0 ? size : 1;
}

QString storeCode(const QString &storeID)
{
    QString code;
    for (const QChar c : storeID)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            code.append(c.toUpper());
    return code;
}

void ensureTables(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS stock_movements ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, store_id TEXT NOT NULL, sku_id TEXT NOT NULL, "
                           "inventory_id TEXT NOT NULL, batch_no TEXT NOT NULL, kind TEXT NOT NULL, "
                           "units INTEGER NOT NULL, created_at TEXT NOT NULL, bill_id TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS stock_movements_sku ON stock_movements (store_id, sku_id)"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bill_counters (store_id TEXT NOT NULL, kind TEXT NOT NULL, "
                           "last INTEGER NOT NULL, PRIMARY KEY (store_id, kind))"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sales_links (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "store_id TEXT NOT NULL, user_id TEXT NOT NULL, main_sale TEXT NOT NULL, "
                           "aux_sale TEXT NOT NULL, main_return TEXT NOT NULL, aux_return TEXT NOT NULL, "
                           "created_at TEXT NOT NULL)"));
}

// "BRI", "BRIA", "RET" or "RETA", the year and a running number of the store.
QString nextBillID(Database &db, const QString &storeID, const QString &prefix)
{
    db.exec(QStringLiteral("INSERT INTO bill_counters (store_id, kind, last) VALUES (?, ?, 1) "
                           "ON CONFLICT (store_id, kind) DO UPDATE SET last = last + 1"),
            {storeID, prefix});
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT last FROM bill_counters WHERE store_id = ? AND kind = ?"), {storeID, prefix});
    if (rows.isEmpty())
        throw DbError("bill counter not written");
    // A digit follows the prefix, so a main ID never reads as an auxiliary one.
    return prefix + QDate::currentDate().toString(QStringLiteral("yy")) + storeCode(storeID).right(4)
           + QStringLiteral("%1").arg(rows.first().value(QStringLiteral("last")).toLongLong(), 6, 10, QLatin1Char('0'));
}

void recordMovement(Database &db, const QString &storeID, const QString &skuID, const QString &inventoryID,
                    const QString &batchNo, const QString &kind, qint64 units, const QString &billID)
{
    db.exec(QStringLiteral("INSERT INTO stock_movements (store_id, sku_id, inventory_id, batch_no, kind, units, "
                           "created_at, bill_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {storeID, skuID, inventoryID, batchNo, kind, units, nowIsoUtc(), billID});
}

qint64 stockUnits(const QJsonObject &batch, qint64 pack)
{
    const qint64 packs = qint64(batch.value(QLatin1String("sellableInventory")).toDouble());
    const qint64 loose =
        qint64(batch.value(QLatin1String("looseInventoryDetails")).toObject().value(QLatin1String("sellableInventory")).toDouble());
    return packs * pack + loose;
}

void setStockUnits(QJsonObject &batch, qint64 pack, qint64 units)
{
    const qint64 packs = units / pack;
    const qint64 loose = units % pack;
    batch.insert(QStringLiteral("sellableInventory"), packs);
    batch.insert(QStringLiteral("quantity"), packs);
    batch.insert(QStringLiteral("tablets"), loose);
    QJsonObject looseDetails = batch.value(QLatin1String("looseInventoryDetails")).toObject();
    looseDetails.insert(QStringLiteral("sellableInventory"), loose);
    batch.insert(QStringLiteral("looseInventoryDetails"), looseDetails);
}

// The store's batch of a line: by inventory ID, else by SKU and batch number.
StoredDocument batchOfLine(Database &db, const QString &storeID, const QJsonObject &line, const QString &where)
{
    const QString inventoryID = textField(line, QStringLiteral("inventoryID"), where);
    const QString skuID = textField(line, QStringLiteral("skuID"), where, false);
    const QString batchNo = textField(line, QStringLiteral("batchNo"), where);
    if (!inventoryID.isEmpty()) {
        const auto batch = db.getInStore(Kind::InventoryBatches, inventoryID, storeID);
        if (!batch || batch->doc.value(QLatin1String("skuID")).toString() != skuID)
            throw NotFound(QStringLiteral("Batch %1 not found").arg(batchNo.isEmpty() ? inventoryID : batchNo));
        return *batch;
    }
    const QList<QVariantMap> rows =
        db.select(QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND json_extract(doc, '$.skuID') = ? AND "
                                 "json_extract(doc, '$.batchNo') = ? ORDER BY rowid LIMIT 1")
                      .arg(QString::fromLatin1(tableName(Kind::InventoryBatches))),
                  {storeID, skuID, batchNo});
    if (rows.isEmpty())
        throw NotFound(QStringLiteral("Batch %1 not found").arg(batchNo));
    return *db.getInStore(Kind::InventoryBatches, rows.first().value(QStringLiteral("id")).toString(), storeID);
}

QJsonArray linesOf(const QJsonObject &order, const QString &key, const QString &where)
{
    const QJsonValue value = order.value(key);
    if (!value.isArray())
        throw BadRequest(QStringLiteral("The field \"%1\" of %2 must be a list.").arg(key, where));
    const QJsonArray lines = value.toArray();
    if (lines.isEmpty())
        throw BadRequest(QStringLiteral("The %1 has no lines.").arg(where));
    if (lines.size() > kMaxLines)
        throw BadRequest(QStringLiteral("The %1 has too many lines.").arg(where));
    for (const QJsonValue &line : lines)
        if (!line.isObject())
            throw BadRequest(QStringLiteral("Every line of %1 must be an object.").arg(where));
    return lines;
}

qint64 paymentSum(const QJsonObject &order, const QString &method, const QString &where)
{
    const QJsonValue payments = order.value(QLatin1String("paymentArray"));
    if (payments.isUndefined())
        return 0;
    if (!payments.isArray())
        throw BadRequest(QStringLiteral("The field \"paymentArray\" of %1 must be a list.").arg(where));
    qint64 sum = 0;
    for (const QJsonValue &value : payments.toArray()) {
        if (!value.isObject())
            throw BadRequest(QStringLiteral("Every payment of %1 must be an object.").arg(where));
        const QJsonObject payment = value.toObject();
        const QString name = textField(payment, QStringLiteral("paymentMethod"), where, false);
        const qint64 amount = wholeNumber(payment, QStringLiteral("paymentAmount"), where);
        if (name == method)
            sum += amount;
    }
    return sum;
}

StoredDocument customerOf(Database &db, const QString &storeID, const QJsonObject &order, const QString &where)
{
    const QString userID = textField(order, QStringLiteral("userID"), where, false);
    const auto customer = db.getInStore(Kind::Customers, userID, storeID);
    if (!customer)
        throw NotFound(QStringLiteral("Customer not found"));
    return *customer;
}

void addToBalance(Database &db, StoredDocument customer, qint64 amount)
{
    if (amount == 0)
        return;
    const QJsonValue stored = customer.doc.value(QLatin1String("userBalance"));
    const qint64 balance = stored.isString() ? stored.toString().toLongLong() : qint64(stored.toDouble());
    customer.doc.insert(QStringLiteral("userBalance"), balance + amount);
    db.put(Kind::Customers, customer);
}

std::optional<qint64> addBalanceOf(const QJsonObject &body)
{
    if (!body.contains(QLatin1String("addBalance")))
        return std::nullopt;
    const qint64 amount = wholeNumber(body, QStringLiteral("addBalance"), QStringLiteral("the request"));
    if (amount < 0)
        throw BadRequest(QStringLiteral("The field \"addBalance\" must not be negative."));
    return amount;
}

struct SaleContext {
    Database &db;
    QString storeID;
    QString posID;
    bool isSmallSales = false;
};

// Stores one sale order and takes its units off the stock; the bill's ID.
QString storeSale(SaleContext &ctx, QJsonObject order, bool aux, const QString &prescription)
{
    const QString where = aux ? QStringLiteral("the auxiliary order") : QStringLiteral("the main order");
    const QJsonArray lines = linesOf(order, QStringLiteral("medicineArray"), where);
    const StoredDocument customer = customerOf(ctx.db, ctx.storeID, order, where);
    const QString billID = nextBillID(ctx.db, ctx.storeID, aux ? QStringLiteral("BRIA") : QStringLiteral("BRI"));
    for (const QJsonValue &value : lines) {
        const QJsonObject line = value.toObject();
        const QString skuID = textField(line, QStringLiteral("skuID"), where, false);
        const QString batchNo = textField(line, QStringLiteral("batchNo"), where);
        const qint64 packs = wholeNumber(line, QStringLiteral("quantity"), where);
        const qint64 loose = wholeNumber(line, QStringLiteral("tablets"), where, false);
        if (packs < 0 || loose < 0)
            throw BadRequest(QStringLiteral("The quantities of %1 must not be negative.").arg(where));
        const QString pack = textField(line, QStringLiteral("pack"), where);
        const qint64 units = packs * packSize(pack) + loose;
        if (batchNo == kPlaceholderBatch || textField(line, QStringLiteral("inventoryID"), where) == kPlaceholderBatch) {
            // Sold beyond stock: the stored line stays open negative stock until
            // returned or purchased stock settles it ("quantityAdjusted", "tabletsAdjusted").
            recordMovement(ctx.db, ctx.storeID, skuID, kPlaceholderBatch, kPlaceholderBatch,
                           QStringLiteral("negativeSale"), -units, billID);
            continue;
        }
        StoredDocument batch = batchOfLine(ctx.db, ctx.storeID, line, where);
        const qint64 size = packSize(batch.doc.value(QLatin1String("pack")).toString());
        const qint64 lineUnits = packs * size + loose;
        const qint64 stock = stockUnits(batch.doc, size);
        if (lineUnits > stock)
            throw BadRequest(QStringLiteral("Not enough stock in batch %1 of %2: %3 units asked, %4 in stock.")
                                 .arg(batch.doc.value(QLatin1String("batchNo")).toString(),
                                      batch.doc.value(QLatin1String("medicine_name")).toString())
                                 .arg(lineUnits)
                                 .arg(stock));
        if (lineUnits == 0)
            continue;
        setStockUnits(batch.doc, size, stock - lineUnits);
        ctx.db.put(Kind::InventoryBatches, batch);
        recordMovement(ctx.db, ctx.storeID, skuID, batch.id, batch.doc.value(QLatin1String("batchNo")).toString(),
                       QStringLiteral("sale"), -lineUnits, billID);
    }
    order.insert(QStringLiteral("invoiceID"), billID);
    order.insert(QStringLiteral("storeID"), ctx.storeID);
    order.insert(QStringLiteral("posID"), ctx.posID);
    order.insert(QStringLiteral("aux"), aux);
    order.insert(QStringLiteral("totalAmount"), order.value(QLatin1String("billAmount")));
    if (!aux && !prescription.isEmpty()) {
        // Kept with the bill in the store's documents; the bill names it.
        const auto decoded =
            QByteArray::fromBase64Encoding(prescription.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            throw BadRequest(QStringLiteral("The field \"attachedPrescription\" must be Base64 text."));
        const QByteArray &content = decoded.decoded;
        const QByteArray type = content.startsWith("%PDF-")              ? QByteArrayLiteral("application/pdf")
                                : content.startsWith("\x89PNG\r\n\x1a\n") ? QByteArrayLiteral("image/png")
                                : content.startsWith("\xff\xd8\xff")     ? QByteArrayLiteral("image/jpeg")
                                                                         : QByteArrayLiteral("application/octet-stream");
        const auto store = ctx.db.get(Kind::Stores, ctx.storeID);
        ctx.db.putObject(StoredObject{QStringLiteral("brivana_store_documents"),
                                      QStringLiteral("prescriptions/") + ctx.storeID, billID,
                                      store ? store->entityID : QString(), QString::fromLatin1(type), content});
        order.insert(QStringLiteral("prescriptionDocument"), QStringLiteral("prescriptions/") + ctx.storeID + '/' + billID);
    }
    ctx.db.put(Kind::Sales, StoredDocument{billID, ctx.storeID, QString(), ctx.isSmallSales ? kSmallSale : kSale, order});
    // An advance paid from the balance takes it down; a negative one (owed) settles the debt.
    addToBalance(ctx.db, customer, -paymentSum(order, QStringLiteral("Advances"), where));
    return billID;
}

// Drops the compact auto-draft lines of a submitted row.
void dropAutoDraftLines(Database &db, const QString &storeID, const QString &draftID)
{
    for (StoredDocument draft : db.listByStore(Kind::Drafts, storeID)) {
        if (draft.kind != kSmallSalesDraft)
            continue;
        const QJsonArray lines = draft.doc.value(QLatin1String("medicineArray")).toArray();
        QJsonArray kept;
        for (const QJsonValue &line : lines)
            if (line.toObject().value(QLatin1String("draftID")).toString() != draftID)
                kept.append(line);
        if (kept.size() == lines.size())
            continue;
        draft.doc.insert(QStringLiteral("medicineArray"), kept);
        db.put(Kind::Drafts, draft);
    }
}

QString posOf(ApiRequest &request)
{
    return QString::fromUtf8(request.header("posID")).trimmed();
}

ApiReply createSalesOrderWrapper(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonBody(request);
    const QJsonObject mainOrder = orderOf(body, QStringLiteral("mainOrderObject"));
    const QJsonObject auxOrder = orderOf(body, QStringLiteral("auxOrderObject"));
    if (mainOrder.isEmpty() && auxOrder.isEmpty())
        throw BadRequest(QStringLiteral("The request holds no order."));
    const QString prescription = textField(body, QStringLiteral("attachedPrescription"), QStringLiteral("the request"));
    const QJsonValue small = body.value(QLatin1String("isSmallSales"));
    if (!small.isUndefined() && !small.isBool())
        throw BadRequest(QStringLiteral("The field \"isSmallSales\" must be true or false."));
    const QString smallDraftID = textField(body, QStringLiteral("smallSalesDraftID"), QStringLiteral("the request"));
    const std::optional<qint64> addBalance = addBalanceOf(body);

    Database &db = request.db();
    SaleContext ctx{db, storeID, posOf(request), small.toBool()};
    QJsonObject reply;
    db.transaction([&] {
        ensureTables(db);
        if (!mainOrder.isEmpty())
            reply.insert(QStringLiteral("mainInvoiceID"), storeSale(ctx, mainOrder, false, prescription));
        if (!auxOrder.isEmpty())
            reply.insert(QStringLiteral("auxInvoiceID"), storeSale(ctx, auxOrder, true, prescription));
        if (addBalance && *addBalance > 0) {
            const QJsonObject &payer = mainOrder.isEmpty() ? auxOrder : mainOrder;
            addToBalance(db, customerOf(db, storeID, payer, QStringLiteral("the order")), *addBalance);
        }
        if (!smallDraftID.isEmpty())
            dropAutoDraftLines(db, storeID, smallDraftID);
    });
    return ApiReply::json(reply);
}

qint64 wholeOf(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(std::llround(value.toDouble()));
    return value.toString().trimmed().toLongLong();
}

// Marks placeholder lines of the SKU's sales as adjusted, oldest first (only
// the named sale's when one is named); refused when less is open than asked.
void settleNegativeStock(SaleContext &ctx, const QString &skuID, const QString &salesID, qint64 packs, qint64 loose,
                         const QString &batchNo)
{
    const QList<QVariantMap> rows = ctx.db.select(
        QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND kind IN ('sale', 'smallSale') ORDER BY updated_at, id")
            .arg(QString::fromLatin1(tableName(Kind::Sales))),
        {ctx.storeID});
    for (const QVariantMap &row : rows) {
        if (packs <= 0 && loose <= 0)
            break;
        const QString id = row.value(QStringLiteral("id")).toString();
        if (!salesID.isEmpty() && id != salesID)
            continue;
        std::optional<StoredDocument> sale = ctx.db.getInStore(Kind::Sales, id, ctx.storeID);
        if (!sale)
            continue;
        QJsonArray lines = sale->doc.value(QLatin1String("medicineArray")).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < lines.size() && (packs > 0 || loose > 0); ++i) {
            QJsonObject line = lines.at(i).toObject();
            if (line.value(QLatin1String("batchNo")).toString() != kPlaceholderBatch
                || line.value(QLatin1String("skuID")).toString() != skuID)
                continue;
            const qint64 openPacks = wholeOf(line.value(QLatin1String("quantity")))
                                     - wholeOf(line.value(QLatin1String("quantityAdjusted")));
            const qint64 openLoose = wholeOf(line.value(QLatin1String("tablets")))
                                     - wholeOf(line.value(QLatin1String("tabletsAdjusted")));
            const qint64 takePacks = std::clamp<qint64>(openPacks, 0, packs);
            const qint64 takeLoose = std::clamp<qint64>(openLoose, 0, loose);
            if (takePacks == 0 && takeLoose == 0)
                continue;
            line.insert(QStringLiteral("quantityAdjusted"), wholeOf(line.value(QLatin1String("quantityAdjusted"))) + takePacks);
            line.insert(QStringLiteral("tabletsAdjusted"), wholeOf(line.value(QLatin1String("tabletsAdjusted"))) + takeLoose);
            lines[i] = line;
            packs -= takePacks;
            loose -= takeLoose;
            changed = true;
        }
        if (changed) {
            sale->doc.insert(QStringLiteral("medicineArray"), lines);
            ctx.db.put(Kind::Sales, *sale);
        }
    }
    if (packs > 0 || loose > 0)
        throw BadRequest(QStringLiteral("The adjustment of batch %1 is more than its open negative stock.").arg(batchNo));
}

// Stores one return order and puts its units back; the return's ID.
QString storeReturn(SaleContext &ctx, QJsonObject order, bool aux)
{
    const QString where = aux ? QStringLiteral("the auxiliary return") : QStringLiteral("the main return");
    const QJsonArray lines = linesOf(order, QStringLiteral("returnArray"), where);
    const StoredDocument customer = customerOf(ctx.db, ctx.storeID, order, where);
    const QString returnID = nextBillID(ctx.db, ctx.storeID, aux ? QStringLiteral("RETA") : QStringLiteral("RET"));
    for (const QJsonValue &value : lines) {
        const QJsonObject line = value.toObject();
        const qint64 packs = wholeNumber(line, QStringLiteral("quantityReturned"), where);
        const qint64 loose = wholeNumber(line, QStringLiteral("tablets"), where, false);
        if (packs < 0 || loose < 0)
            throw BadRequest(QStringLiteral("The quantities of %1 must not be negative.").arg(where));
        StoredDocument batch = batchOfLine(ctx.db, ctx.storeID, line, where);
        const qint64 size = packSize(batch.doc.value(QLatin1String("pack")).toString());
        const qint64 units = packs * size + loose;
        if (units == 0)
            continue;
        setStockUnits(batch.doc, size, stockUnits(batch.doc, size) + units);
        ctx.db.put(Kind::InventoryBatches, batch);
        recordMovement(ctx.db, ctx.storeID, batch.doc.value(QLatin1String("skuID")).toString(), batch.id,
                       batch.doc.value(QLatin1String("batchNo")).toString(), QStringLiteral("return"), units, returnID);
    }

    const QJsonValue adjustments = order.value(QLatin1String("negativeInventoryToAdjust"));
    if (!adjustments.isUndefined()) {
        if (!adjustments.isArray())
            throw BadRequest(QStringLiteral("The field \"negativeInventoryToAdjust\" must be a list."));
        for (const QJsonValue &value : adjustments.toArray()) {
            if (!value.isObject())
                throw BadRequest(QStringLiteral("Every adjustment must be an object."));
            const QJsonObject adjustment = value.toObject();
            const QString a = QStringLiteral("an adjustment");
            const QString skuID = textField(adjustment, QStringLiteral("skuID"), a, false);
            const QString batchNo = textField(adjustment, QStringLiteral("batchNo"), a, false);
            const qint64 packs = wholeNumber(adjustment, QStringLiteral("quantityAdjusting"), a);
            const qint64 loose = wholeNumber(adjustment, QStringLiteral("tabletsAdjusting"), a);
            if (packs < 0 || loose < 0)
                throw BadRequest(QStringLiteral("The quantities of an adjustment must not be negative."));
            QJsonObject lookup{{QStringLiteral("skuID"), skuID}, {QStringLiteral("batchNo"), batchNo}};
            StoredDocument batch = batchOfLine(ctx.db, ctx.storeID, lookup, a);
            const qint64 size = packSize(batch.doc.value(QLatin1String("pack")).toString());
            qint64 units = packs * size + loose;
            const qint64 stock = stockUnits(batch.doc, size);
            if (packs * size + loose > stock)
                throw BadRequest(QStringLiteral("The adjustment of batch %1 is more than its stock.").arg(batchNo));
            const QString salesID = textField(adjustment, QStringLiteral("salesID"), a);
            settleNegativeStock(ctx, skuID, salesID, packs, loose, batchNo);
            if (units == 0)
                continue;
            setStockUnits(batch.doc, size, stock - units);
            ctx.db.put(Kind::InventoryBatches, batch);
            recordMovement(ctx.db, ctx.storeID, skuID, batch.id, batchNo, QStringLiteral("negativeAdjustment"), -units,
                           returnID);
        }
    }
    order.insert(QStringLiteral("returnID"), returnID);
    order.insert(QStringLiteral("storeID"), ctx.storeID);
    order.insert(QStringLiteral("posID"), ctx.posID);
    order.insert(QStringLiteral("aux"), aux);
    // The counter's return order names no type; its history tells returns by this one.
    order.insert(QStringLiteral("saleType"), aux ? QStringLiteral("returnAux") : QStringLiteral("return"));
    order.insert(QStringLiteral("medicineArray"), lines);
    ctx.db.put(Kind::Sales, StoredDocument{returnID, ctx.storeID, QString(), kReturn, order});
    return returnID;
}

ApiReply salesReturnWrapper(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonBody(request);
    const QJsonObject mainOrder = orderOf(body, QStringLiteral("mainOrderObject"));
    const QJsonObject auxOrder = orderOf(body, QStringLiteral("auxOrderObject"));
    if (mainOrder.isEmpty() && auxOrder.isEmpty())
        throw BadRequest(QStringLiteral("The request holds no return."));
    const std::optional<qint64> addBalance = addBalanceOf(body);

    Database &db = request.db();
    SaleContext ctx{db, storeID, posOf(request), false};
    QJsonObject reply;
    db.transaction([&] {
        ensureTables(db);
        reply.insert(QStringLiteral("mainReturnID"), mainOrder.isEmpty() ? QString() : storeReturn(ctx, mainOrder, false));
        reply.insert(QStringLiteral("auxReturnID"), auxOrder.isEmpty() ? QString() : storeReturn(ctx, auxOrder, true));
        if (addBalance && *addBalance > 0) {
            const QJsonObject &payer = mainOrder.isEmpty() ? auxOrder : mainOrder;
            addToBalance(db, customerOf(db, storeID, payer, QStringLiteral("the return")), *addBalance);
        }
    });
    return ApiReply::json(reply);
}

ApiReply updateSalesLinkTable(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonBody(request);
    const QString where = QStringLiteral("the link");
    const QString userID = textField(body, QStringLiteral("userID"), where, false);
    QStringList ids;
    for (const char *key : {"pakkaSaleID", "kachaSaleID", "returnSaleID", "auxReturnID"})
        ids.append(textField(body, QString::fromLatin1(key), where));
    Database &db = request.db();
    if (!db.getInStore(Kind::Customers, userID, storeID))
        throw NotFound(QStringLiteral("Customer not found"));
    bool any = false;
    for (const QString &id : ids) {
        if (id.isEmpty())
            continue;
        any = true;
        if (!db.getInStore(Kind::Sales, id, storeID))
            throw NotFound(QStringLiteral("Bill %1 not found").arg(id));
    }
    if (!any)
        throw BadRequest(QStringLiteral("The link names no bill."));
    db.transaction([&] {
        ensureTables(db);
        db.exec(QStringLiteral("INSERT INTO sales_links (store_id, user_id, main_sale, aux_sale, main_return, "
                               "aux_return, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {storeID, userID, ids.at(0), ids.at(1), ids.at(2), ids.at(3), nowIsoUtc()});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}});
}

} // namespace

void registerSalesOrderHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/createSalesOrderWrapper/"), Methods::Post, Access::SessionAndStore,
                    createSalesOrderWrapper);
    server.addRoute(QStringLiteral("/salesReturnWrapper/"), Methods::Post, Access::SessionAndStore, salesReturnWrapper);
    server.addRoute(QStringLiteral("/updateSalesLinkTable/"), Methods::Post, Access::SessionAndStore,
                    updateSalesLinkTable);
}
