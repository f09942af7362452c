// Sales: the day's history of sales, returns and balance top-ups, updates of a stored sale or
// return, and the compact counter's auto-draft document of each terminal.
#include "bill_checks.h"
#include "handlers.h"
#include "server.h"
#include "stock_ledger.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// These texts are the values of the "kind" column and are bound into the queries below, so rows
// already stored under one would no longer be found if it were changed.
const QString kSale = QStringLiteral("sale");
const QString kReturn = QStringLiteral("return");
const QString kSmallSale = QStringLiteral("smallSale");
const QString kTopUp = QStringLiteral("topUp");
const QString kSmallSalesDraft = QStringLiteral("smallSales");
// Caps the lines of an edited sale as well as those of an auto-draft.
constexpr int kMaxDraftLines = 500;
constexpr int kMaxTextLength = 500;

// A table name cannot be a bound SQL parameter, so it is put into the query text with arg(); the
// values from the request stay bound as "?".
QString salesTable()
{
    return QString::fromLatin1(tableName(Kind::Sales));
}

QString draftsTable()
{
    return QString::fromLatin1(tableName(Kind::Drafts));
}

// Refuses form and multipart bodies before the body is read. The day's history takes its date from
// a form body and so does not come through here.
QJsonObject jsonObjectBody(ApiRequest &request)
{
    if (request.isFormBody() || request.isMultipartBody())
        throw BadRequest(QStringLiteral("The request body must be JSON text."));
    return request.bodyObject();
}

// Tells "not sent" from "sent": an absent key reads as undefined and an explicit null counts the
// same, while an empty text, 0, false and an empty array count as present.
bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The leading "::" is needed: an unqualified call would find only this three-argument function,
// which hides the outer one, and would not compile.
void checkText(const QJsonObject &object, const char *key, const QString &where)
{
    ::checkText(object, key, where, kMaxTextLength);
}

// A payment list as the app sends it: {"paymentMethod" text, "paymentAmount" number}.
QJsonArray checkedPayments(const QJsonObject &body)
{
    // Checks only the shape of each entry. Signs, sums and the limit against the bill are left to
    // BillChecks, which each caller runs inside its transaction.
    const QJsonArray payments = requireArray(body, QStringLiteral("paymentArray"));
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const QString where = QStringLiteral("payment %1").arg(i + 1);
        const QJsonObject payment = objectEntry(payments.at(i), where);
        // Called for its check alone; the text it returns is dropped.
        requireText(payment, QStringLiteral("paymentMethod"));
        if (!isNumber(payment.value(QLatin1String("paymentAmount"))))
            throw BadRequest(QStringLiteral("\"paymentAmount\" of %1 must be a number.").arg(where));
    }
    // The array goes back exactly as sent, so further fields of a payment are stored along with
    // the two checked here.
    return payments;
}

// Needs a row whose query selected "doc". Text that does not parse gives an empty object rather
// than an error, so callers see a bill with no fields.
QJsonObject documentOf(const QVariantMap &row)
{
    return QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
}

// In rupees and signed: callers multiply by 100 to compare with paise and take the absolute value
// where a sign may occur. A line without a numeric "totalAmount" adds 0.
double linesTotal(const QJsonObject &bill)
{
    double total = 0.0;
    for (const QJsonValue &line : bill.value(QLatin1String("medicineArray")).toArray())
        total += line.toObject().value(QLatin1String("totalAmount")).toDouble();
    return total;
}

// One payment per pay mode of a compact sale's lines, summed by mode in first-seen order.
QJsonArray compactPayments(const QJsonObject &bill)
{
    const QJsonArray lines = bill.value(QLatin1String("medicineArray")).toArray();
    const QJsonArray modes = bill.value(QLatin1String("rowLevelPaymentMode")).toArray();
    // QHash has no dependable order, so the modes are listed apart as they are first met.
    QStringList order;
    QHash<QString, double> sums;
    // Lines and modes are paired by index. The loop ends with the shorter array, so a line without
    // a mode entry is in no payment.
    for (qsizetype i = 0; i < lines.size() && i < modes.size(); ++i) {
        const QString mode = modes.at(i).toString();
        if (!sums.contains(mode))
            order.append(mode);
        sums[mode] += lines.at(i).toObject().value(QLatin1String("totalAmount")).toDouble();
    }
    QJsonArray payments;
    // Rounded after summing, not per line: two cash lines of 10.4 give 20.8 and so one payment of
    // 21, where rounding each line first would give 20.
    for (const QString &mode : order)
        payments.append(QJsonObject{{QStringLiteral("paymentMethod"), mode},
                                    {QStringLiteral("paymentAmount"), std::round(sums.value(mode))}});
    return payments;
}

// A stored bill as the history lists it: its amount as "billAmount" and a return's
// payments as positive amounts (the history view writes the "-").
QJsonObject historyRecord(const QString &kind, QJsonObject bill)
{
    // The bill was passed by value, so what is filled in here reaches the reply and not the
    // database. A "billAmount" already present keeps its value and sign.
    if (isMissing(bill.value(QLatin1String("billAmount")))) {
        const QJsonValue total = bill.value(QLatin1String("totalAmount"));
        // Falls back from "totalAmount" to the sum of the lines and drops the sign: a return
        // stored with a "totalAmount" of -120 is listed as 120.
        bill.insert(QStringLiteral("billAmount"), std::fabs(isNumber(total) ? total.toDouble() : linesTotal(bill)));
    }
    // Only a missing or null payment list is worked out from the lines; a stored empty array is
    // kept as it is.
    if (kind == kSmallSale && isMissing(bill.value(QLatin1String("paymentArray"))))
        bill.insert(QStringLiteral("paymentArray"), compactPayments(bill));
    // JSON array entries are read as copies, so the list is rebuilt and inserted again. A stored
    // amount of -50 becomes 50, a non-numeric amount passes through unchanged, and a return
    // without payments gets an empty list.
    if (kind == kReturn) {
        QJsonArray payments;
        for (const QJsonValue &value : bill.value(QLatin1String("paymentArray")).toArray()) {
            QJsonObject payment = value.toObject();
            const QJsonValue amount = payment.value(QLatin1String("paymentAmount"));
            if (isNumber(amount))
                payment.insert(QStringLiteral("paymentAmount"), std::fabs(amount.toDouble()));
            payments.append(payment);
        }
        bill.insert(QStringLiteral("paymentArray"), payments);
    }
    return bill;
}

// The stored sale of the store that the invoice ID names (a compact sale holds one ID per line).
std::optional<QVariantMap> saleWithInvoiceID(Database &db, const QString &storeID, const QString &invoiceID,
                                             const QStringList &kinds)
{
    // The ID may be the row's own ID, its "invoiceID" or its "returnID". json_each yields one row
    // for a plain value and one per element for an array, so a single clause serves both forms of
    // "invoiceID". The kinds are bound as one JSON array, which lets the list have any length. If
    // several rows match, the lowest rowid wins.
    const QList<QVariantMap> rows = db.select(
        QStringLiteral("SELECT id, kind, doc FROM %1 WHERE store_id = ? AND kind IN (SELECT value FROM json_each(?)) "
                       "AND (id = ? OR EXISTS (SELECT 1 FROM json_each(doc, '$.invoiceID') WHERE value = ?) "
                       "OR json_extract(doc, '$.returnID') = ?) ORDER BY rowid LIMIT 1")
            .arg(salesTable()),
        {storeID, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(kinds)).toJson(QJsonDocument::Compact)),
         invoiceID, invoiceID, invoiceID});
    // No match is not an error here; the callers turn it into NotFound with a text of their own.
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// Each pair is the key in the request and the key in the bill, which can differ: a return's
// "doctorRegNo" is stored as "doctorRegistrationNumber".
void copyTexts(const QJsonObject &from, QJsonObject &to, const QList<QPair<const char *, const char *>> &keys,
               const QString &where)
{
    for (const auto &[fromKey, toKey] : keys) {
        checkText(from, fromKey, where);
        const QJsonValue value = from.value(QLatin1String(fromKey));
        // A missing or null text leaves the stored one alone, so an edit that sends only some
        // fields does not wipe the others.
        if (!isMissing(value))
            to.insert(QLatin1String(toKey), value);
    }
}

// A count of a line: a whole number, or text of one as older bills keep it.
qint64 lineCount(const QJsonObject &line, const char *key, const QString &where)
{
    // A missing count is 0, so a line may carry only packs or only loose units.
    const QJsonValue value = line.value(QLatin1String(key));
    if (isMissing(value))
        return 0;
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (value.isString())
        number = value.toString().trimmed().toDouble(&ok);
    // All of this must hold before the cast, because converting a double that is not finite or
    // does not fit into qint64 is undefined behaviour. Text such as "inf" does parse as a number,
    // hence the isfinite test.
    if (!ok || !std::isfinite(number) || number != std::floor(number) || number < 0
        || number > double(StockLedger::kMaxUnits))
        throw BadRequest(QStringLiteral("\"%1\" of %2 must be a whole number, not negative.").arg(QLatin1String(key), where));
    return qint64(number);
}

// A batch as it was read, with the units all lines together take from it. The default of 0 units
// matters: applyEditedStock looks up batches that are on one side only and relies on getting 0 for
// the other.
struct BatchUnits {
    StoredDocument batch;
    qint64 units = 0;
};

// The units each batch gives to the lines, by batch ID; lines sold beyond stock take none. A stored
// line whose batch is gone moves nothing (tolerant); a new line's batch must be there.
QHash<QString, BatchUnits> unitsByBatch(StockLedger &ledger, const QJsonArray &lines, bool tolerant)
{
    // Keyed by the batch's own ID, not by what the line says, so lines that name the same batch in
    // different ways fall together.
    QHash<QString, BatchUnits> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        if (StockLedger::isPlaceholder(line))
            continue;
        const QString where = QStringLiteral("line %1").arg(i + 1);
        // The counts are read before the batch is looked up, so a malformed count throws in
        // tolerant mode too.
        const qint64 packs = lineCount(line, "quantity", where);
        const qint64 loose = lineCount(line, "tablets", where);
        std::optional<StoredDocument> batch;
        try {
            batch = ledger.batch(line.value(QLatin1String("inventoryID")).toString().trimmed(),
                                 line.value(QLatin1String("skuID")).toString().trimmed(),
                                 line.value(QLatin1String("batchNo")).toString().trimmed());
        } catch (const NotFound &) {
            // Only NotFound is tolerated, and only for stored lines; any other exception passes
            // through in both modes.
            if (!tolerant)
                throw;
            continue;
        }
        // The pack size and batch number come from the stored batch rather than the line, so the
        // old and the new lines of an edit are converted by the same measure.
        const qint64 perPack = StockLedger::unitsPerPack(batch->doc.value(QLatin1String("pack")).toString());
        const qint64 units =
            StockLedger::unitsOf(packs, loose, perPack, batch->doc.value(QLatin1String("batchNo")).toString());
        // operator[] creates the entry with 0 units on first use, and later lines of the batch add
        // to it: lines of 20 and 5 units make 25.
        BatchUnits &entry = out[batch->id];
        entry.batch = *batch;
        entry.units += units;
    }
    return out;
}

// An edit of a sale's lines moves the stock by what changed: more sold takes stock, less gives it back.
void applyEditedStock(Database &db, const QString &storeID, const QString &saleID, const QJsonObject &stored,
                      const QJsonArray &lines)
{
    StockLedger ledger(db, storeID);
    // Both sides are counted before any stock is moved, so a new line that names no batch throws
    // before the first change.
    const QHash<QString, BatchUnits> before =
        unitsByBatch(ledger, stored.value(QLatin1String("medicineArray")).toArray(), true);
    const QHash<QString, BatchUnits> after = unitsByBatch(ledger, lines, false);
    // The union of both sides is needed: a batch only in the old lines must get its units back,
    // and one only in the new lines must give them. Sorting makes the order of the changes
    // repeatable, which the hash's key order is not.
    QStringList ids = before.keys() + after.keys();
    ids.removeDuplicates();
    ids.sort();
    const QString party = StockLedger::partyOf(stored);
    for (const QString &id : ids) {
        // Positive goes back to stock, negative is taken from it. A batch that gave 30 units and
        // now gives 20 yields +10; one that now gives 45 yields -15; one dropped from the bill
        // yields its full 30.
        const qint64 change = before.value(id).units - after.value(id).units;
        if (change == 0)
            continue;
        // Read again: an earlier change of this edit may have stored the batch.
        StoredDocument batch = after.contains(id) ? after.value(id).batch : before.value(id).batch;
        if (const auto fresh = db.getInStore(Kind::InventoryBatches, id, storeID))
            batch = *fresh;
        // The ledger entry is labelled by direction: units taken count as a sale, units given back
        // as a sale return, both under the sale's ID.
        ledger.change(batch, change, {change < 0 ? StockLedger::kSale : StockLedger::kSaleReturn, saleID, party});
    }
}

// The customer a stored bill names.
QString customerOfBill(const QJsonObject &bill)
{
    // The bill's own "userID" wins over the one inside "userDetails"; the result is empty when
    // neither is there.
    const QString direct = bill.value(QLatin1String("userID")).toString().trimmed();
    return direct.isEmpty()
               ? bill.value(QLatin1String("userDetails")).toObject().value(QLatin1String("userID")).toString().trimmed()
               : direct;
}

// Rupees a stored bill took from its customer's balance (negative: dues it paid into it).
qint64 storedAdvances(const QJsonObject &bill)
{
    // Entries are summed before rounding, and a negative one reduces the sum: advances of 100 and
    // -40 give 60. The method name must match "Advances" exactly.
    double advances = 0.0;
    for (const QJsonValue &value : bill.value(QLatin1String("paymentArray")).toArray()) {
        const QJsonObject payment = value.toObject();
        if (payment.value(QLatin1String("paymentMethod")).toString() == QLatin1String("Advances"))
            advances += payment.value(QLatin1String("paymentAmount")).toDouble();
    }
    return qint64(std::llround(advances));
}

// An edit's advances replace the stored ones: what the bill took from (or paid into) its
// customer's balance is given back, then the edited bill's advance is checked and taken as a
// new bill's would be.
void moveAdvances(Database &db, const QString &storeID, const QString &oldCustomer, qint64 oldAdvances,
                  const QString &newCustomer, qint64 newAdvances)
{
    // When nothing changed, no customer is read, so an edit that leaves the advances alone works
    // even if the customer's record is gone. A change of customer with 0 on both sides also moves
    // nothing.
    if (oldCustomer == newCustomer && oldAdvances == newAdvances)
        return;
    // Reads the customer anew at each call. When old and new customer are the same, the second
    // read must see the balance the first step stored.
    const auto customer = [&](const QString &userID) {
        const auto found = db.getInStore(Kind::Customers, userID, storeID);
        if (!found)
            throw NotFound(QStringLiteral("Customer not found"));
        return *found;
    };
    // Giving back comes first so that the check below sees the restored balance: with 50 left, a
    // stored advance of 200 and a new one of 300, it is made against 250 and not against 50.
    if (oldAdvances != 0)
        BillChecks::addToBalance(db, customer(oldCustomer), oldAdvances);
    if (newAdvances != 0) {
        const StoredDocument payer = customer(newCustomer);
        BillChecks::checkAdvances(payer, newAdvances);
        BillChecks::addToBalance(db, payer, -newAdvances);
    }
}

// The stored bill's amount in paise: its "billAmount", else its "totalAmount"; nothing when it
// carries neither.
std::optional<double> storedAmount(const QJsonObject &bill)
{
    // The first numeric field decides, even when it is 0. Rupees without their sign become paise:
    // -12.5 gives 1250.
    for (const char *key : {"billAmount", "totalAmount"}) {
        const QJsonValue value = bill.value(QLatin1String(key));
        if (isNumber(value))
            return std::fabs(value.toDouble()) * 100.0;
    }
    return std::nullopt;
}

// The amount a payment check reads: the edited bill's when its lines were sent, else the stored one.
QJsonObject billToCheck(const QJsonObject &stored, const QJsonObject &body, const QJsonArray &payments,
                        bool medicineEdited)
{
    // Builds a small bill with only the fields the check needs, instead of handing over the stored
    // document.
    QJsonObject order{{QStringLiteral("paymentArray"), payments}};
    if (medicineEdited) {
        // An amount the request leaves out stays out of the checked bill too; the stored amount
        // belongs to the old lines and does not stand in for it.
        for (const char *key : {"billAmount", "gstAmount"})
            if (!isMissing(body.value(QLatin1String(key))))
                order.insert(QLatin1String(key), body.value(QLatin1String(key)));
    } else if (const std::optional<double> amount = storedAmount(stored)) {
        // storedAmount answers in paise while bill fields are in rupees, so 1250 goes back to
        // 12.5.
        order.insert(QStringLiteral("billAmount"), *amount / 100.0);
    }
    return order;
}

// The compact counter's pay-mode correction: one payment of the row's new mode for the
// invoice's whole row, its main and auxiliary part. Compact sales kept with a mode per line
// take it on this invoice's lines; those stored as bills take it as their payment, each part
// its own amount.
void correctCompactPayMode(Database &db, const QString &storeID, const QString &invoiceID, StoredDocument sale,
                           const QJsonArray &payments)
{
    const QString where = QStringLiteral("the compact sale");
    if (payments.size() != 1)
        throw BadRequest(QStringLiteral("A compact sale is paid by one mode: send one payment."));
    const BillChecks::Payments paid = BillChecks::checkedPayments(QJsonObject{{QStringLiteral("paymentArray"), payments}},
                                                                  false, where);
    const QString mode = payments.first().toObject().value(QLatin1String("paymentMethod")).toString().trimmed();
    // Modes that touch the customer's balance are refused because this path never moves a balance:
    // updateSalesDetails returns right after it, before the advances and the added balance are
    // handled.
    if (paid.advances != 0 || paid.addedBalance != 0)
        throw BadRequest(QStringLiteral("A compact sale is not paid by \"%1\".").arg(mode));

    // An array in "invoiceID" marks the form with one invoice and one mode per line; otherwise the
    // document is a bill with its own "paymentArray".
    if (sale.doc.value(QLatin1String("invoiceID")).isArray()) {
        const QJsonArray ids = sale.doc.value(QLatin1String("invoiceID")).toArray();
        QJsonArray modes = sale.doc.value(QLatin1String("rowLevelPaymentMode")).toArray();
        // Line totals are rupees and paid.paid is paise, hence the factor of 100.
        const double rowPaise = linesTotal(sale.doc) * 100.0;
        if (paid.paid > std::fabs(rowPaise) + BillChecks::kBillTolerance)
            throw BadRequest(QStringLiteral("The payment of %1 (%2) is more than its amount (%3).")
                                 .arg(where, BillChecks::rupeesText(paid.paid), BillChecks::rupeesText(std::fabs(rowPaise))));
        // replace() needs an existing index, so a short mode list is first filled with blanks:
        // three invoice entries and one mode become three modes, the last two blank.
        while (modes.size() < ids.size())
            modes.append(QString());
        // An invoice can have several lines, and each of them takes the new mode. The amount sent
        // is not stored; the history derives the payments from the lines and these modes.
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (ids.at(i).toString() == invoiceID)
                modes.replace(i, mode);
        sale.doc.insert(QStringLiteral("rowLevelPaymentMode"), modes);
        sale.doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::Sales, sale);
        return;
    }
    // The row's parts share the invoice number; the main part first.
    QList<StoredDocument> parts{sale};
    // Without a number the sale stands alone; querying with an empty text would pull in other
    // compact sales whose number is empty too.
    const QString number = sale.doc.value(QLatin1String("salesInvoiceNumber")).toString();
    if (!number.isEmpty()) {
        // The sale itself is already the first entry, so its ID is excluded; otherwise it would be
        // counted and paid twice.
        const QList<QVariantMap> rows = db.select(
            QStringLiteral("SELECT id, doc FROM %1 WHERE store_id = ? AND kind = ? AND id <> ? "
                           "AND json_extract(doc, '$.salesInvoiceNumber') = ? ORDER BY rowid")
                .arg(salesTable()),
            {storeID, kSmallSale, sale.id, number});
        for (const QVariantMap &row : rows)
            parts.append(StoredDocument{row.value(QStringLiteral("id")).toString(), storeID, QString(), kSmallSale,
                                        documentOf(row)});
    }
    // The invoice ID may have named the auxiliary part, so the list is reordered to put the main
    // part first. The stable sort keeps the found order among parts of the same sort.
    std::stable_sort(parts.begin(), parts.end(), [](const StoredDocument &a, const StoredDocument &b) {
        return !a.doc.value(QLatin1String("aux")).toBool() && b.doc.value(QLatin1String("aux")).toBool();
    });
    // The limit is the sum over all parts, since the one payment sent covers the whole row. A part
    // without a stored amount counts by its lines.
    double rowPaise = 0.0;
    for (const StoredDocument &part : parts)
        rowPaise += storedAmount(part.doc).value_or(linesTotal(part.doc) * 100.0);
    if (paid.paid > rowPaise + BillChecks::kBillTolerance)
        throw BadRequest(QStringLiteral("The payment of %1 (%2) is more than its amount (%3).")
                             .arg(where, BillChecks::rupeesText(paid.paid), BillChecks::rupeesText(rowPaise)));
    // Each part is paid its own amount in the new mode, out of what the row was paid.
    double left = paid.paid;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        StoredDocument &part = parts[i];
        const double own = storedAmount(part.doc).value_or(linesTotal(part.doc) * 100.0);
        // Every part but the last gets its amount in whole rupees, as far as the money reaches;
        // the last gets the rest, so the shares add up to what was paid. Parts of 100.40 and 49.60
        // with 150 paid get 100 and 50. With only 80 paid they get 80 and 0.
        const double share = i + 1 == parts.size() ? left : std::min(left, std::round(own / 100.0) * 100.0);
        left -= share;
        part.doc.insert(QStringLiteral("paymentArray"),
                        QJsonArray{QJsonObject{{QStringLiteral("paymentMethod"), mode},
                                               {QStringLiteral("paymentAmount"), std::round(share / 100.0)}}});
        // The mode is also kept on each line, so lines and payment must change together. The array
        // is a copy and has to be inserted again after the change.
        QJsonArray lines = part.doc.value(QLatin1String("medicineArray")).toArray();
        for (qsizetype l = 0; l < lines.size(); ++l) {
            QJsonObject line = lines.at(l).toObject();
            line.insert(QStringLiteral("paymentMode"), mode);
            lines.replace(l, line);
        }
        part.doc.insert(QStringLiteral("medicineArray"), lines);
        part.doc.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::Sales, part);
    }
}

// The stored lines an edit replaces and what the bill keeps of them: a compact sale kept with
// an invoice per line replaces only this invoice's lines.
struct EditedLines {
    QJsonArray before; // the invoice's lines as stored
    QJsonArray stored; // the bill's lines after the edit
    // Stays empty, like modes, for a bill with a single invoice. Otherwise ids, modes and stored
    // have one entry per line at the same index.
    QJsonArray ids;    // a compact sale's invoice per line, after the edit
    QJsonArray modes;  // and its pay mode per line
};

// mode: the pay mode of the invoice's new lines; empty keeps the one its lines had.
EditedLines editedLines(const QJsonObject &bill, const QString &invoiceID, const QJsonArray &lines, QString mode)
{
    EditedLines out;
    const QJsonArray all = bill.value(QLatin1String("medicineArray")).toArray();
    // A bill with a single invoice is replaced whole: all its old lines go and the sent ones take
    // their place.
    if (!bill.value(QLatin1String("invoiceID")).isArray()) {
        out.before = all;
        out.stored = lines;
        return out;
    }
    const QJsonArray ids = bill.value(QLatin1String("invoiceID")).toArray();
    const QJsonArray modes = bill.value(QLatin1String("rowLevelPaymentMode")).toArray();
    // The three arrays run in parallel by line index. Reading past the end of a short one gives an
    // undefined value and so an empty text, which keeps the line with a blank ID or mode.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString id = ids.at(i).toString();
        if (id == invoiceID) {
            out.before.append(all.at(i));
            // mode is a by-value copy so that it can be filled here: the first non-blank mode
            // among the invoice's old lines is used for all its new ones.
            if (mode.isEmpty())
                mode = modes.at(i).toString();
            continue;
        }
        out.stored.append(all.at(i));
        out.ids.append(id);
        out.modes.append(modes.at(i).toString());
    }
    // The new lines go to the end, behind those of other invoices. With stored IDs 1, 2, 1 and two
    // new lines for invoice 1, the IDs afterwards are 2, 1, 1.
    for (const QJsonValue &line : lines) {
        out.stored.append(line);
        out.ids.append(invoiceID);
        out.modes.append(mode);
    }
    return out;
}

// Checks the shape of the request first, then does everything that depends on stored data in one
// transaction: find the sale, check the edited bill, move advances, move stock, store the bill and
// credit added balance. A compact sale whose lines are not edited leaves early through
// correctCompactPayMode.
ApiReply updateSalesDetails(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonObjectBody(request);
    const QString invoiceID = requireText(body, QStringLiteral("invoiceID")).trimmed();
    const QJsonArray payments = checkedPayments(body);
    const QString where = QStringLiteral("the sale");
    checkNumber(body, "prevCredit", where);
    checkFlag(body, "isMedicineEdited", where);
    const std::optional<qint64> addBalance = BillChecks::addBalanceOf(request, body);
    const bool medicineEdited = body.value(QLatin1String("isMedicineEdited")).toBool();
    QJsonArray lines;
    // Lines and amounts are read only when the flag is set; without it a "medicineArray" in the
    // body is ignored.
    if (medicineEdited) {
        lines = requireArray(body, QStringLiteral("medicineArray"));
        if (lines.isEmpty())
            throw BadRequest(QStringLiteral("The edited sale has no lines."));
        if (lines.size() > kMaxDraftLines)
            throw BadRequest(QStringLiteral("A sale holds at most %1 lines.").arg(kMaxDraftLines));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = objectEntry(lines.at(i), QStringLiteral("line %1").arg(i + 1));
            requireText(line, QStringLiteral("skuID"));
        }
        for (const char *key : {"billAmount", "goodsValue", "discountAmount", "gstAmount", "premiumSavings"})
            checkNumber(body, key, where);
    }
    Database &db = request.db();
    db.transaction([&] {
        // Returns and top-ups are not looked for, so their IDs end in "Sale not found".
        const std::optional<QVariantMap> row = saleWithInvoiceID(db, storeID, invoiceID, {kSale, kSmallSale});
        if (!row)
            throw NotFound(QStringLiteral("Sale not found"));
        const QString kind = row->value(QStringLiteral("kind")).toString();
        const QString saleID = row->value(QStringLiteral("id")).toString();
        QJsonObject bill = documentOf(*row);
        // This path changes the pay mode only; the names, date and customer in the body are not
        // stored by it.
        if (kind == kSmallSale && !medicineEdited) {
            if (addBalance && *addBalance > 0)
                throw BadRequest(QStringLiteral("A compact sale adds no balance."));
            correctCompactPayMode(db, storeID, invoiceID, StoredDocument{saleID, storeID, QString(), kind, bill},
                                  payments);
            // Leaves only the lambda; the empty reply at the end of the function is still sent.
            return;
        }
        // The edited bill passes what a new bill passes: its lines, its amount and its payments.
        BillChecks::LinesTotal total;
        if (medicineEdited) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                total.add(BillChecks::checkedSaleLine(lines.at(i).toObject(), where, i).amount);
        } else {
            // No lines were sent, so there is no computed total. The flag also keeps total.paise
            // from being used as the bill's amount further down.
            total.complete = false;
        }
        const auto [amount, paid] =
            BillChecks::checkedBill(billToCheck(bill, body, payments, medicineEdited), total, false, where);

        // Both must be read before the copying below overwrites the customer and the payments;
        // afterwards the old advance could no longer be given back.
        const QString oldCustomer = customerOfBill(bill);
        const qint64 oldAdvances = storedAdvances(bill);
        copyTexts(body, bill,
                  {{"invoiceDate", "invoiceDate"},
                   {"doctorName", "doctorName"},
                   {"patientName", "patientName"},
                   {"doctorRegistrationNumber", "doctorRegistrationNumber"}},
                  where);
        // A compact sale kept with an invoice per line is paid per line, not as a whole.
        const bool perLine = bill.value(QLatin1String("invoiceID")).isArray();
        // perLine is taken before the line edit, which writes "invoiceID" anew.
        if (!perLine)
            bill.insert(QStringLiteral("paymentArray"), payments);
        // The sent object replaces the stored details whole; its fields are not merged.
        const QJsonValue user = body.value(QLatin1String("userDetails"));
        if (user.isObject())
            bill.insert(QStringLiteral("userDetails"), user);
        const QString named = body.value(QLatin1String("userID")).toString().trimmed();
        // "userID" is changed only where the bill already has the field. As customerOfBill prefers
        // it, a bill with a filled "userID" keeps its customer when only "userDetails" is sent.
        if (!named.isEmpty() && bill.contains(QLatin1String("userID")))
            bill.insert(QStringLiteral("userID"), named);
        const QString newCustomer = customerOfBill(bill);
        moveAdvances(db, storeID, oldCustomer, oldAdvances, newCustomer, paid.advances);

        if (medicineEdited) {
            // Only a single payment names a clear mode for the new lines. With several, the empty
            // text tells editedLines to keep the mode the old lines had.
            const QString mode = payments.size() == 1
                                     ? payments.first().toObject().value(QLatin1String("paymentMethod")).toString()
                                     : QString();
            const EditedLines edited = editedLines(bill, invoiceID, lines, mode);
            // A copy of the bill holding just this invoice's old lines. With the full list, lines
            // of other invoices would look removed and their stock would be given back.
            QJsonObject before = bill;
            before.insert(QStringLiteral("medicineArray"), edited.before);
            applyEditedStock(db, storeID, saleID, before, lines);
            bill.insert(QStringLiteral("medicineArray"), edited.stored);
            if (perLine) {
                bill.insert(QStringLiteral("invoiceID"), edited.ids);
                bill.insert(QStringLiteral("rowLevelPaymentMode"), edited.modes);
            } else {
                // An amount that was not sent keeps its stored value.
                for (const char *key : {"billAmount", "goodsValue", "discountAmount", "gstAmount", "premiumSavings"})
                    if (!isMissing(body.value(QLatin1String(key))))
                        bill.insert(QLatin1String(key), body.value(QLatin1String(key)));
                // "totalAmount" follows "billAmount", because readers fall back from one to the
                // other and would otherwise find an old figure.
                if (!isMissing(body.value(QLatin1String("billAmount"))))
                    bill.insert(QStringLiteral("totalAmount"), body.value(QLatin1String("billAmount")));
            }
        }
        bill.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::Sales, StoredDocument{saleID, storeID, QString(), kind, bill});

        // The balance the edited bill adds in all: what it has not added yet is credited, out of
        // what was paid beyond the bill, so an edit sent again adds nothing more.
        if (addBalance && *addBalance > 0) {
            // "addBalance" is the full amount for the bill, not a step: with 500 asked and 300
            // already added, 200 is left to credit; when the same edit comes again, 0 is left.
            const qint64 more = *addBalance - BillChecks::addedByBill(db, storeID, saleID);
            // The stated amount comes first, then the total of the lines if it is complete. -1
            // means that neither is known, and the cover check below is then skipped.
            const double billPaise = amount.value_or(total.complete ? total.paise : -1.0);
            // What remains after the added balance must pay for the bill itself, within the
            // tolerance. With 150000 paise paid, 50000 of it added balance, and a bill of 100000,
            // exactly 100000 remains and the credit goes through.
            if (more > 0 && billPaise >= 0 && paid.paid - paid.addedBalance + BillChecks::kBillTolerance < billPaise)
                throw BadRequest(QStringLiteral("The balance added (%1) is not paid: the bill's payments (%2) do not "
                                                "cover its amount (%3).")
                                     .arg(*addBalance)
                                     .arg(BillChecks::rupeesText(paid.paid - paid.addedBalance),
                                          BillChecks::rupeesText(billPaise)));
            // The credit goes to the customer the bill names after the edit, which may not be the
            // one it had before.
            if (more > 0)
                BillChecks::creditAddedBalance(db, storeID, newCustomer, saleID, more);
        }
    });
    return ApiReply::json(QJsonObject());
}

// Changes only the payments, the date and the names of a return. Its lines and amount stay as
// stored, so no stock moves, and no customer balance is touched.
ApiReply updateReturnDetails(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonObjectBody(request);
    const QString returnID = requireText(body, QStringLiteral("returnID")).trimmed();
    const QJsonArray payments = checkedPayments(body);
    Database &db = request.db();
    db.transaction([&] {
        const std::optional<QVariantMap> row = saleWithInvoiceID(db, storeID, returnID, {kReturn});
        if (!row)
            throw NotFound(QStringLiteral("Return not found"));
        QJsonObject bill = documentOf(*row);
        // Refunds as a new return's: not positive, whole rupees, no more than the return.
        BillChecks::LinesTotal total;
        // As no lines are sent, the refund is measured against the amount stored on the return.
        total.complete = false;
        BillChecks::checkedBill(billToCheck(bill, body, payments, false), total, true, QStringLiteral("the return"));
        copyTexts(body, bill,
                  {{"invoiceDate", "invoiceDate"},
                   {"patientName", "patientName"},
                   {"doctorName", "doctorName"},
                   {"doctorRegNo", "doctorRegistrationNumber"}},
                  QStringLiteral("the return"));
        // Stored with the sign sent; historyRecord makes the amounts positive when the return is
        // listed.
        bill.insert(QStringLiteral("paymentArray"), payments);
        bill.insert(QStringLiteral("updatedAt"), nowIsoUtc());
        db.put(Kind::Sales, StoredDocument{row->value(QStringLiteral("id")).toString(), storeID, QString(), kReturn, bill});
    });
    return ApiReply::json(QJsonObject());
}

// The terminal of the "posID" header, checked to be one of the store's.
QString requireTerminal(ApiRequest &request, const QString &storeID)
{
    // A missing header and a blank one are treated alike.
    const QString posID = QString::fromUtf8(request.header("posID")).trimmed();
    if (posID.isEmpty())
        throw BadRequest(QStringLiteral("The header \"posID\" is required."));
    // The lookup is bound to the store, so the ID of another store's terminal gives NotFound.
    if (!request.db().getInStore(Kind::PosTerminals, posID, storeID))
        throw NotFound(QStringLiteral("Point of sale not found"));
    return posID;
}

// Returns a list although a terminal should have one document: saving removes extras, and deleting
// goes through all of them. The lowest rowid comes first, and its ID is the one a save keeps.
QList<QVariantMap> terminalDrafts(Database &db, const QString &storeID, const QString &posID)
{
    return db.select(QStringLiteral("SELECT id, doc FROM %1 WHERE store_id = ? AND kind = ? "
                                    "AND json_extract(doc, '$.posID') = ? ORDER BY rowid")
                         .arg(draftsTable()),
                     {storeID, kSmallSalesDraft, posID});
}

// Checks each open row and returns the array unchanged. Unlike an edited sale, it has no emptiness
// check of its own for the list.
QJsonArray checkedAutoDraftLines(const QJsonObject &body)
{
    const QJsonArray lines = requireArray(body, QStringLiteral("medicineArray"));
    if (lines.size() > kMaxDraftLines)
        throw BadRequest(QStringLiteral("A draft holds at most %1 lines.").arg(kMaxDraftLines));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("line %1").arg(i + 1);
        const QJsonObject line = objectEntry(lines.at(i), where);
        // Tested by hand so that the message names both the key and the line; a text of blanks
        // only counts as missing.
        for (const char *key : {"draftID", "skuID"})
            if (!line.value(QLatin1String(key)).isString() || line.value(QLatin1String(key)).toString().trimmed().isEmpty())
                throw BadRequest(QStringLiteral("\"%1\" of %2 is required.").arg(QLatin1String(key), where));
        for (const char *key : {"draftID", "skuID", "batchNo", "pack", "expDate", "originalExpiryDate", "packagingType",
                                "medicineName", "gst", "hsn", "paymentMode", "inventoryID"})
            checkText(line, key, where);
        for (const char *key : {"quantity", "tablets", "unitPrice", "mrp", "discount", "totalAmount"})
            checkNumber(line, key, where);
        for (const char *key : {"sellLoose", "isNegativeInventoryEnabled"})
            checkFlag(line, key, where);
    }
    return lines;
}

// The terminal's one auto-draft document takes the open rows sent.
ApiReply saveSmallSalesAutoDraft(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonObjectBody(request);
    const QJsonArray lines = checkedAutoDraftLines(body);
    const QString posID = requireTerminal(request, storeID);
    Database &db = request.db();
    // Declared outside the lambda because the reply needs the ID after the transaction.
    QString draftID;
    db.transaction([&] {
        const QList<QVariantMap> stored = terminalDrafts(db, storeID, posID);
        // The ID stays the same from one save to the next: an existing document keeps its own, and
        // a first one gets an ID made from the terminal, such as "SSD-P1" for terminal "P1".
        draftID = stored.isEmpty() ? QStringLiteral("SSD-") + posID : stored.first().value(QStringLiteral("id")).toString();
        // Starts at 1 because entry 0 is the document whose ID is reused; the others are removed
        // so that one remains.
        for (qsizetype i = 1; i < stored.size(); ++i)
            db.remove(Kind::Drafts, stored.at(i).value(QStringLiteral("id")).toString(), storeID);
        // Built afresh, not merged: stored rows that were not sent are gone after the save, and
        // "createdAt" is the time of the latest save.
        const QJsonObject draft{{QStringLiteral("autoDraftID"), draftID}, {QStringLiteral("storeID"), storeID},
                                {QStringLiteral("posID"), posID},         {QStringLiteral("createdAt"), nowIsoUtc()},
                                {QStringLiteral("medicineArray"), lines}};
        db.put(Kind::Drafts, StoredDocument{draftID, storeID, QString(), kSmallSalesDraft, draft});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("autoDraftID"), draftID}});
}

// One row's lines by "draftID", or the terminal's whole document by "deleteAll".
ApiReply deleteSmallSalesDrafts(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QJsonObject body = jsonObjectBody(request);
    const QJsonValue all = body.value(QLatin1String("deleteAll"));
    if (!isMissing(all) && !all.isBool())
        throw BadRequest(QStringLiteral("\"deleteAll\" must be true or false."));
    // A missing or null "deleteAll" gives false, so "draftID" is then required.
    const bool deleteAll = all.toBool();
    // This is the ID a line carries inside "medicineArray", not the ID of the draft document.
    const QString draftID = deleteAll ? QString() : requireText(body, QStringLiteral("draftID")).trimmed();
    const QString posID = requireTerminal(request, storeID);
    Database &db = request.db();
    db.transaction([&] {
        const QList<QVariantMap> stored = terminalDrafts(db, storeID, posID);
        // Clearing a terminal that has no draft succeeds, whereas an unknown "draftID" below is an
        // error.
        if (deleteAll) {
            for (const QVariantMap &row : stored)
                db.remove(Kind::Drafts, row.value(QStringLiteral("id")).toString(), storeID);
            return;
        }
        bool found = false;
        for (const QVariantMap &row : stored) {
            QJsonObject draft = documentOf(row);
            QJsonArray kept;
            // All lines with the ID are dropped, since one row may have several; the others keep
            // their order.
            for (const QJsonValue &line : draft.value(QLatin1String("medicineArray")).toArray()) {
                if (line.toObject().value(QLatin1String("draftID")).toString() == draftID)
                    found = true;
                else
                    kept.append(line);
            }
            // The document stays even when no line is left, so the next save finds it and reuses
            // its ID.
            draft.insert(QStringLiteral("medicineArray"), kept);
            db.put(Kind::Drafts,
                   StoredDocument{row.value(QStringLiteral("id")).toString(), storeID, QString(), kSmallSalesDraft, draft});
        }
        // Tested after the loop because the ID may be in any of the documents. If it was in none,
        // the lines written back were the same as those stored.
        if (!found)
            throw NotFound(QStringLiteral("Draft not found"));
    });
    return ApiReply::json(QJsonObject());
}

} // namespace

// Tells a history request by its form: a form body with a "date" key. The body type is tested
// first, so other requests do not have their body read here.
bool isDaySalesHistoryRequest(ApiRequest &request)
{
    return request.isFormBody() && request.bodyObject().contains(QLatin1String("date"));
}

ApiReply daySalesHistory(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QString day = requireText(request.bodyObject(), QStringLiteral("date")).trimmed();
    // The day is compared as text with the first ten characters of a stored time, so it must be a
    // real date in exactly that layout. February 30 is refused.
    if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        throw BadRequest(QStringLiteral("The field \"date\" must be a date as yyyy-MM-dd."));
    // The first of these fields that is not null gives the record its time. The final '' stands
    // for a record with none, which matches no day.
    const QString when = QStringLiteral(
        "COALESCE(json_extract(doc, '$.salesDatetime'), json_extract(doc, '$.returnDateTime'), "
        "json_extract(doc, '$.createdTime'), json_extract(doc, '$.invoiceDate'), '')");
    // Days are matched on the text as stored, with no time zone conversion. For sorting, "T" is
    // replaced by a space: it ranks after a space, so otherwise all times in one form would follow
    // those in the other. rowid settles equal times.
    const QList<QVariantMap> rows = request.db().select(
        // Times come as "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd HH:mm:ss.zzz": ordered alike.
        QStringLiteral("SELECT kind, doc FROM %1 WHERE store_id = ? AND kind IN (?, ?, ?, ?) AND substr(%2, 1, 10) = ? "
                       "ORDER BY replace(%2, 'T', ' '), rowid")
            .arg(salesTable(), when),
        {storeID, kSale, kReturn, kSmallSale, kTopUp, day});
    QJsonArray records;
    for (const QVariantMap &row : rows)
        records.append(historyRecord(row.value(QStringLiteral("kind")).toString(), documentOf(row)));
    return ApiReply::json(records);
}

// Without the header every draft passes; with it, only drafts of that terminal do. Unlike
// requireTerminal, it does not check that the terminal exists.
bool isDraftOfRequestTerminal(ApiRequest &request, const StoredDocument &draft)
{
    const QString posID = QString::fromUtf8(request.header("posID")).trimmed();
    return posID.isEmpty() || draft.doc.value(QLatin1String("posID")).toString() == posID;
}

// Each handler here relies on a store being chosen and still calls requireStore to get its ID.
// daySalesHistory gets no route of its own here; isDaySalesHistoryRequest lets a caller decide
// when to use it.
void registerSalesHistoryHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/updateSalesDetails/"), Methods::Post, Access::SessionAndStore, updateSalesDetails);
    server.addRoute(QStringLiteral("/updateReturnDetails/"), Methods::Post, Access::SessionAndStore, updateReturnDetails);
    server.addRoute(QStringLiteral("/saveSmallSalesAutoDraft/"), Methods::Post, Access::SessionAndStore,
                    saveSmallSalesAutoDraft);
    server.addRoute(QStringLiteral("/deleteSmallSalesDrafts/"), Methods::Post, Access::SessionAndStore,
                    deleteSmallSalesDrafts);
}
