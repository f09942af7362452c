// Sales orders and returns: stored with their stock changes in one
// transaction, through the stock ledger. A bill's invoice number is stored
// once per store: a retry of a bill already stored is answered with it.
#include "bill_checks.h"
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace BillChecks;

namespace {

const QString kSale = QStringLiteral("sale");
const QString kSmallSale = QStringLiteral("smallSale");
const QString kReturn = QStringLiteral("return");
const QString kSmallSalesDraft = QStringLiteral("smallSales");
constexpr int kMaxLines = 500;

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

QString storeCode(const QString &storeID)
{
    QString code;
    for (const QChar c : storeID)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            code.append(c.toUpper());
    return code;
}

// "BRI", "BRIA", "RET" or "RETA", the year, the store's code and a running number of the store.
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
    // The whole store code and a separator: two stores whose codes end alike, or one code that
    // runs into the counter of another, never give the same ID.
    return prefix + QDate::currentDate().toString(QStringLiteral("yy")) + storeCode(storeID) + QLatin1Char('-')
           + QStringLiteral("%1").arg(rows.first().value(QStringLiteral("last")).toLongLong(), 6, 10, QLatin1Char('0'));
}

// The store's batch of a line: by inventory ID, else by SKU and batch number.
StoredDocument batchOfLine(StockLedger &ledger, const QJsonObject &line, const QString &where)
{
    return ledger.batch(textField(line, QStringLiteral("inventoryID"), where),
                        textField(line, QStringLiteral("skuID"), where, false),
                        textField(line, QStringLiteral("batchNo"), where));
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

StoredDocument customerOf(Database &db, const QString &storeID, const QJsonObject &order, const QString &where)
{
    const QString userID = textField(order, QStringLiteral("userID"), where, false);
    const auto customer = db.getInStore(Kind::Customers, userID, storeID);
    if (!customer)
        throw NotFound(QStringLiteral("Customer not found"));
    return *customer;
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// A sale of an exchange is posted before its return: the balance it adds beyond its payments is
// held until a return of the customer's leaves unpaid what the sale lacks, the same day.
void holdAddedBalance(Database &db, const QString &storeID, const QString &userID, const QString &billID,
                      qint64 amount, double shortfallPaise)
{
    db.exec(QStringLiteral("INSERT INTO added_balances (store_id, user_id, bill_id, amount, state, shortfall_paise, "
                           "held_day, created_at) VALUES (?, ?, ?, ?, 'held', ?, ?, ?)"),
            {storeID, userID, billID, amount, qint64(std::ceil(shortfallPaise)), today(), nowIsoUtc()});
}

// Credits the customer's holds of the day that a return's unpaid refund covers, oldest first; each
// takes its part of the refund. Returns what is left.
double creditCoveredHolds(Database &db, const QString &storeID, const QString &userID, const QString &returnID,
                          double unpaidPaise)
{
    const QList<QVariantMap> holds =
        db.select(QStringLiteral("SELECT id, amount, shortfall_paise FROM added_balances WHERE store_id = ? "
                                 "AND user_id = ? AND state = 'held' AND held_day = ? ORDER BY id"),
                  {storeID, userID, today()});
    for (const QVariantMap &hold : holds) {
        const double shortfall = hold.value(QStringLiteral("shortfall_paise")).toDouble();
        if (shortfall > unpaidPaise + kBillTolerance)
            continue;
        unpaidPaise -= shortfall;
        const auto customer = db.getInStore(Kind::Customers, userID, storeID);
        if (!customer)
            throw NotFound(QStringLiteral("Customer not found"));
        addToBalance(db, *customer, hold.value(QStringLiteral("amount")).toLongLong());
        db.exec(QStringLiteral("UPDATE added_balances SET state = 'credited', covered_by = ? WHERE id = ?"),
                {returnID, hold.value(QStringLiteral("id"))});
    }
    return unpaidPaise;
}

struct SaleContext {
    SaleContext(Database &database, const QString &store, const QString &pos, bool small)
        : db(database), storeID(store), posID(pos), isSmallSales(small), ledger(database, store)
    {
    }
    Database &db;
    QString storeID;
    QString posID;
    bool isSmallSales;
    StockLedger ledger;
};

// The party a movement of the bill names: the bill's customer, else the store's record of them.
QString partyOf(const QJsonObject &order, const StoredDocument &customer)
{
    const QString named = StockLedger::partyOf(order);
    return named.isEmpty() ? customer.doc.value(QLatin1String("name")).toString().trimmed() : named;
}

// A bill's invoice number as the order carries it ("salesInvoiceNumber" or "returnInvoiceNumber");
// empty when fetching one failed, and then the bill is not looked up.
QString invoiceNumberOf(QJsonObject &order, const QString &key, const QString &where)
{
    const QString number = textField(order, key, where);
    if (!number.isEmpty())
        order.insert(key, number);
    return number;
}

// The ID of the store's bill already stored under that number: a sale ("sale", "smallSale")
// or a return, main or auxiliary (the compact counter gives both parts of a row one number).
std::optional<QString> storedBill(Database &db, const QString &storeID, bool isReturn, bool aux, const QString &number)
{
    if (number.isEmpty())
        return std::nullopt;
    const QString key = isReturn ? QStringLiteral("returnInvoiceNumber") : QStringLiteral("salesInvoiceNumber");
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT id FROM %1 WHERE store_id = ? AND json_extract(doc, '$.%2') = ? AND kind IN (%3) "
                       "AND coalesce(json_extract(doc, '$.aux'), 0) = ? ORDER BY rowid LIMIT 1")
            .arg(QString::fromLatin1(tableName(Kind::Sales)), key,
                 isReturn ? QStringLiteral("'return'") : QStringLiteral("'sale', 'smallSale'")),
        {storeID, number, aux ? 1 : 0});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("id")).toString();
}

// A bill as stored: its ID, its amount in paise (when the order carries one) and its payments.
struct StoredBill {
    QString id;
    std::optional<double> amount;
    Payments payments;
};

// Stores one sale order and takes its units off the stock.
StoredBill storeSale(SaleContext &ctx, QJsonObject order, bool aux, const QString &prescription)
{
    const QString where = aux ? QStringLiteral("the auxiliary order") : QStringLiteral("the main order");
    const QJsonArray lines = linesOf(order, QStringLiteral("medicineArray"), where);
    const StoredDocument customer = customerOf(ctx.db, ctx.storeID, order, where);
    const QString billID = nextBillID(ctx.db, ctx.storeID, aux ? QStringLiteral("BRIA") : QStringLiteral("BRI"));
    const QString party = partyOf(order, customer);
    LinesTotal total;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        const SaleLine checked = checkedSaleLine(line, where, i);
        const qint64 packs = checked.packs;
        const qint64 loose = checked.loose;
        total.add(checked.amount);
        // Sold beyond stock: no batch gives it, so nothing moves yet. The stored line stays
        // open negative stock until returned or purchased stock settles it.
        if (StockLedger::isPlaceholder(line))
            continue;
        StoredDocument batch = batchOfLine(ctx.ledger, line, where);
        const QString name = batch.doc.value(QLatin1String("batchNo")).toString();
        const qint64 perPack = StockLedger::unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
        const qint64 lineUnits = StockLedger::unitsOf(packs, loose, perPack, name);
        const qint64 stock = StockLedger::stockOf(batch);
        if (lineUnits > stock)
            throw BadRequest(QStringLiteral("Not enough stock in batch %1 of %2: %3 units asked, %4 in stock.")
                                 .arg(name, batch.doc.value(QLatin1String("medicine_name")).toString())
                                 .arg(lineUnits)
                                 .arg(stock));
        if (lineUnits == 0)
            continue;
        ctx.ledger.change(batch, -lineUnits, {StockLedger::kSale, billID, party});
    }
    const auto [amount, payments] = checkedBill(order, total, false, where);
    const StoredBill bill{billID, amount, payments};
    checkAdvances(customer, payments.advances);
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
    // A new bill never takes the place of a stored one.
    ctx.db.insert(Kind::Sales, StoredDocument{billID, ctx.storeID, QString(), ctx.isSmallSales ? kSmallSale : kSale, order});
    // An advance paid from the balance takes it down; a negative one (owed) settles the debt.
    addToBalance(ctx.db, customer, -bill.payments.advances);
    return StoredBill{billID, bill.amount, bill.payments};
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
    QJsonObject mainOrder = orderOf(body, QStringLiteral("mainOrderObject"));
    QJsonObject auxOrder = orderOf(body, QStringLiteral("auxOrderObject"));
    if (mainOrder.isEmpty() && auxOrder.isEmpty())
        throw BadRequest(QStringLiteral("The request holds no order."));
    const QString prescription = textField(body, QStringLiteral("attachedPrescription"), QStringLiteral("the request"));
    const QJsonValue small = body.value(QLatin1String("isSmallSales"));
    if (!small.isUndefined() && !small.isBool())
        throw BadRequest(QStringLiteral("The field \"isSmallSales\" must be true or false."));
    const QString smallDraftID = textField(body, QStringLiteral("smallSalesDraftID"), QStringLiteral("the request"));
    const std::optional<qint64> addBalance = addBalanceOf(request, body);
    const QString key = QStringLiteral("salesInvoiceNumber");
    const QString mainNumber = invoiceNumberOf(mainOrder, key, QStringLiteral("the main order"));
    const QString auxNumber = invoiceNumberOf(auxOrder, key, QStringLiteral("the auxiliary order"));

    Database &db = request.db();
    SaleContext ctx{db, storeID, posOf(request), small.toBool()};
    QJsonObject reply;
    db.transaction([&] {
        bool stored = false;
        bool repeated = false;
        // What the stored bills come to and what was paid towards them, in paise; below zero when a
        // bill carries no amount.
        double billed = 0.0;
        double paid = 0.0;
        QString firstBill;
        const auto take = [&](const QJsonObject &order, bool aux, const QString &number, const QString &replyKey) {
            if (order.isEmpty())
                return;
            // The client sends a bill again when it did not hear the answer: it is answered, not stored again.
            if (const std::optional<QString> id = storedBill(db, storeID, false, aux, number)) {
                reply.insert(replyKey, *id);
                repeated = true;
                return;
            }
            const StoredBill bill = storeSale(ctx, order, aux, prescription);
            reply.insert(replyKey, bill.id);
            billed = bill.amount && billed >= 0 ? billed + *bill.amount : -1.0;
            paid += bill.payments.paid - bill.payments.addedBalance;
            if (firstBill.isEmpty())
                firstBill = bill.id;
            stored = true;
        };
        take(mainOrder, false, mainNumber, QStringLiteral("mainInvoiceID"));
        take(auxOrder, true, auxNumber, QStringLiteral("auxInvoiceID"));
        // Money goes to the balance only out of what was paid beyond the bills. Bills left unpaid
        // have none over unless the return of an exchange pays them: the balance waits for it.
        // A repeated bill's add-balance went with it the first time.
        if (stored && !repeated && addBalance && *addBalance > 0) {
            const QJsonObject &payer = mainOrder.isEmpty() ? auxOrder : mainOrder;
            const QString userID = customerOf(db, storeID, payer, QStringLiteral("the order")).id;
            if (billed >= 0 && paid + kBillTolerance < billed)
                holdAddedBalance(db, storeID, userID, firstBill, *addBalance, billed - paid);
            else
                creditAddedBalance(db, storeID, userID, firstBill, *addBalance);
        }
        if (stored && !smallDraftID.isEmpty())
            dropAutoDraftLines(db, storeID, smallDraftID);
    });
    return ApiReply::json(reply);
}

// Units of the batch that the store sold to the customer and the customer has not returned yet.
qint64 returnableUnits(Database &db, const QString &storeID, const QString &userID, const StoredDocument &batch,
                       qint64 perPack)
{
    const QString table = QString::fromLatin1(tableName(Kind::Sales));
    const auto units = [&](const QString &kinds, const QString &packsKey) {
        const QList<QVariantMap> rows = db.select(
            QStringLiteral("SELECT coalesce(sum(CAST(coalesce(json_extract(l.value, '$.%1'), 0) AS INTEGER)), 0) AS packs, "
                           "coalesce(sum(CAST(coalesce(json_extract(l.value, '$.tablets'), 0) AS INTEGER)), 0) AS loose "
                           "FROM %2 s, json_each(s.doc, '$.medicineArray') l WHERE s.store_id = ? AND s.kind IN (%3) "
                           "AND coalesce(json_extract(s.doc, '$.userID'), json_extract(s.doc, '$.userDetails.userID')) = ? "
                           "AND (json_extract(l.value, '$.inventoryID') = ? OR (json_extract(l.value, '$.skuID') = ? "
                           "AND json_extract(l.value, '$.batchNo') = ?))")
                .arg(packsKey, table, kinds),
            {storeID, userID, batch.id, batch.doc.value(QLatin1String("skuID")).toString(),
             batch.doc.value(QLatin1String("batchNo")).toString()});
        const qint64 packs = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("packs")).toLongLong();
        const qint64 loose = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("loose")).toLongLong();
        return StockLedger::unitsOf(packs, loose, perPack, batch.doc.value(QLatin1String("batchNo")).toString());
    };
    return units(QStringLiteral("'sale', 'smallSale'"), QStringLiteral("quantity"))
           - units(QStringLiteral("'return'"), QStringLiteral("quantityReturned"));
}

// Stores one return order and puts its units back.
StoredBill storeReturn(SaleContext &ctx, QJsonObject order, bool aux)
{
    const QString where = aux ? QStringLiteral("the auxiliary return") : QStringLiteral("the main return");
    const QJsonArray lines = linesOf(order, QStringLiteral("returnArray"), where);
    const StoredDocument customer = customerOf(ctx.db, ctx.storeID, order, where);
    const QString returnID = nextBillID(ctx.db, ctx.storeID, aux ? QStringLiteral("RETA") : QStringLiteral("RET"));
    const QString party = partyOf(order, customer);
    LinesTotal total;
    // Units of each batch returned by this order so far.
    QHash<QString, qint64> returning;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        const qint64 packs = wholeNumber(line, QStringLiteral("quantityReturned"), where);
        const qint64 loose = wholeNumber(line, QStringLiteral("tablets"), where, false);
        if (packs < 0 || loose < 0)
            throw BadRequest(QStringLiteral("The quantities of %1 must not be negative.").arg(where));
        total.add(checkedLineAmount(line, packs, loose, where, i));
        StoredDocument batch = batchOfLine(ctx.ledger, line, where);
        const QString batchNo = batch.doc.value(QLatin1String("batchNo")).toString();
        const qint64 perPack = StockLedger::unitsPerPack(batch.doc.value(QLatin1String("pack")).toString());
        const qint64 units = StockLedger::unitsOf(packs, loose, perPack, batchNo);
        if (units == 0)
            continue;
        // A customer returns what the store sold them, once.
        qint64 &asked = returning[batch.id];
        asked += units;
        const qint64 returnable = returnableUnits(ctx.db, ctx.storeID, customer.id, batch, perPack);
        if (asked > returnable)
            throw BadRequest(QStringLiteral("The return of batch %1 (%2 units) is more than was sold to the customer "
                                            "and not returned yet (%3 units).")
                                 .arg(batchNo)
                                 .arg(asked)
                                 .arg(std::max<qint64>(returnable, 0)));
        ctx.ledger.change(batch, units, {StockLedger::kSaleReturn, returnID, party});
    }
    const auto [amount, payments] = checkedBill(order, total, true, where);

    // The stock goes to the customers of the sales it settles, one movement each.
    ctx.ledger.settleAdjustments(order.value(QLatin1String("negativeInventoryToAdjust")), returnID);
    order.insert(QStringLiteral("returnID"), returnID);
    order.insert(QStringLiteral("storeID"), ctx.storeID);
    order.insert(QStringLiteral("posID"), ctx.posID);
    order.insert(QStringLiteral("aux"), aux);
    // The counter's return order names no type; its history tells returns by this one.
    order.insert(QStringLiteral("saleType"), aux ? QStringLiteral("returnAux") : QStringLiteral("return"));
    order.insert(QStringLiteral("medicineArray"), lines);
    ctx.db.insert(Kind::Sales, StoredDocument{returnID, ctx.storeID, QString(), kReturn, order});
    return StoredBill{returnID, amount, payments};
}

ApiReply salesReturnWrapper(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonBody(request);
    QJsonObject mainOrder = orderOf(body, QStringLiteral("mainOrderObject"));
    QJsonObject auxOrder = orderOf(body, QStringLiteral("auxOrderObject"));
    if (mainOrder.isEmpty() && auxOrder.isEmpty())
        throw BadRequest(QStringLiteral("The request holds no return."));
    const std::optional<qint64> addBalance = addBalanceOf(request, body);
    const QString key = QStringLiteral("returnInvoiceNumber");
    const QString mainNumber = invoiceNumberOf(mainOrder, key, QStringLiteral("the main return"));
    const QString auxNumber = invoiceNumberOf(auxOrder, key, QStringLiteral("the auxiliary return"));

    Database &db = request.db();
    SaleContext ctx{db, storeID, posOf(request), false};
    QJsonObject reply;
    db.transaction([&] {
        bool repeated = false;
        bool stored = false;
        // What the returns refund and what was paid out of it, in paise; below zero when a return
        // carries no amount.
        double refunded = 0.0;
        double paidOut = 0.0;
        QString firstReturn;
        const auto take = [&](const QJsonObject &order, bool aux, const QString &number) -> QString {
            if (order.isEmpty())
                return {};
            if (const std::optional<QString> id = storedBill(db, storeID, true, aux, number)) {
                repeated = true;
                return *id;
            }
            const StoredBill bill = storeReturn(ctx, order, aux);
            refunded = bill.amount && refunded >= 0 ? refunded + *bill.amount : -1.0;
            paidOut += std::fabs(bill.payments.paid);
            if (firstReturn.isEmpty())
                firstReturn = bill.id;
            stored = true;
            return bill.id;
        };
        reply.insert(QStringLiteral("mainReturnID"), take(mainOrder, false, mainNumber));
        reply.insert(QStringLiteral("auxReturnID"), take(auxOrder, true, auxNumber));
        // What the refund did not pay out may go to the customer's balance, no more.
        if (stored && !repeated && addBalance && refunded >= 0
            && double(*addBalance) * 100.0 > refunded - paidOut + kBillTolerance)
            throw BadRequest(QStringLiteral("The balance added (%1) is more than the refund left unpaid (%2).")
                                 .arg(*addBalance)
                                 .arg(rupeesText(std::max(refunded - paidOut, 0.0))));
        if (!stored || repeated)
            return;
        const QJsonObject &payer = mainOrder.isEmpty() ? auxOrder : mainOrder;
        const QString userID = customerOf(db, storeID, payer, QStringLiteral("the return")).id;
        double unpaid = refunded - paidOut;
        if (addBalance && *addBalance > 0) {
            creditAddedBalance(db, storeID, userID, firstReturn, *addBalance);
            unpaid -= double(*addBalance) * 100.0;
        }
        // The refund left unpaid pays the sale of the exchange, whose added balance then counts.
        if (refunded >= 0)
            creditCoveredHolds(db, storeID, userID, firstReturn, unpaid);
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
