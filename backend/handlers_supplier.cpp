// What the store owes its suppliers, their transactions, and payments against their invoices.
// The stored purchases and returns keep what was entered with them; what has been paid since is
// the payment ledger (Kind::SupplierPayments), from which every figure here is worked out.
#include "core/calculations/number_text.h"
#include "handlers.h"
#include "server.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Each status text serves both as output and as a comparison value. The stored "paymentStatus" and
// "status_payment_settle" are compared with them ignoring case, and the status filter compares in
// lower case, so a change of wording alters which stored records count as paid or settled as well
// as what the reply shows.
const QString kPaid = QStringLiteral("Paid");
const QString kPartiallyPaid = QStringLiteral("Partially Paid");
const QString kUnpaid = QStringLiteral("Unpaid");
const QString kSettled = QStringLiteral("Settled");
const QString kUnsettled = QStringLiteral("Unsettled");

// Goes through NumberText::textOf because QJsonValue::toString gives an empty text for a number,
// and identifiers such as "returnNo" may be kept as either.
QString text(const QJsonObject &doc, const char *key)
{
    return NumberText::textOf(doc.value(QLatin1String(key)));
}

// Money is held as whole paise so that sums and comparisons are exact. Rounding matters: 19.99 *
// 100 is 1998.9999999999998 in a double, which truncation would make 1998 while llround gives
// 1999. A value that can't be read as a number, or isn't finite, counts as 0, so callers that must
// refuse bad input check it before they convert.
qint64 paiseOf(const QJsonValue &value)
{
    const double x = NumberText::toDouble(value).value_or(0.0);
    return std::isfinite(x) ? std::llround(x * 100.0) : 0;
}

// For output and messages only: 1999 becomes 19.99. Adding up the results would bring back the
// rounding errors that paise avoid.
double rupees(qint64 paise)
{
    return double(paise) / 100.0;
}

// A purchase with its payment state. Pending amount and status are worked out on each call from
// amount and paid, so raising paid is enough to move an invoice from unpaid to paid and there is
// no second figure to keep in step.
struct Invoice {
    QString purchaseID;
    QJsonObject doc;
    qint64 amount = 0; // paise
    // In paise: what the purchase record says was paid, plus each ledger line that names the
    // purchase. It can exceed amount, so code that shows it has to cap it.
    qint64 paid = 0;
    // Held at 0 when more was paid than invoiced: amount 10000 and paid 12000 leave 0, not -2000,
    // so one overpaid invoice can't reduce what is owed on the supplier's others.
    qint64 pending() const { return std::max<qint64>(0, amount - paid); }
    QString status() const
    {
        // Pending is tested first, so an invoice of amount 0 is paid although nothing was paid on
        // it. With amount 10000, paid 0 gives "Unpaid", 4000 gives "Partially Paid" and 10000
        // gives "Paid".
        if (pending() == 0)
            return kPaid;
        return paid > 0 ? kPartiallyPaid : kUnpaid;
    }
};

// A purchase return and whether its value has been used. The flag starts from the stored status
// and is raised by a payment that lists the return. Payments don't write to the return record, so
// the status inside doc may lag behind settled.
struct StoredReturn {
    QString id;
    QJsonObject doc;
    bool settled = false;
};

// The newest payment found so far for one supplier; at is its "createdAt" text, kept beside the
// document for comparing with the next one.
struct LastPayment {
    QString at;
    QJsonObject doc;
};

// One store's purchases, returns and payments, with what each payment changed applied.
struct Ledger {
    // Keyed by the ID of the stored document, which is what purchases, returns and payments are
    // expected to carry as "supplierID".
    QHash<QString, QJsonObject> suppliers;
    QList<Invoice> invoices; // oldest invoice first
    // Maps a purchase ID to its position in invoices. It is filled after sorting; reordering or
    // removing invoices later would make it point at the wrong entries.
    QHash<QString, qsizetype> invoiceIndex;
    QList<StoredReturn> returns;
    QHash<QString, LastPayment> lastPayment; // by supplier

    // Gives a pointer into invoices, so callers can change paid in place; it holds only while the
    // list itself isn't changed. Null means that the purchase is unknown or was left out as
    // deleted.
    Invoice *invoice(const QString &purchaseID)
    {
        const auto it = invoiceIndex.constFind(purchaseID);
        return it == invoiceIndex.constEnd() ? nullptr : &invoices[*it];
    }
    // Matches supplier and return number together, so equal numbers under two suppliers stay
    // apart. It is a linear search, and the first of two identical pairs wins.
    StoredReturn *returnOf(const QString &supplierID, const QString &returnNo)
    {
        for (StoredReturn &r : returns)
            if (text(r.doc, "supplierID") == supplierID && text(r.doc, "returnNo") == returnNo)
                return &r;
        return nullptr;
    }
};

// Builds the whole picture afresh from the stored records, and the order of steps matters:
// purchases are collected, sorted and then indexed, returns are loaded, and payments come last
// because they look up both. A payment applied earlier would find nothing to change and be dropped
// without notice.
Ledger readLedger(Database &db, const QString &storeID)
{
    Ledger ledger;
    for (const StoredDocument &supplier : db.listByStore(Kind::Suppliers, storeID))
        ledger.suppliers.insert(supplier.id, supplier.doc);
    for (const StoredDocument &purchase : db.listByStore(Kind::Purchases, storeID)) {
        // A deleted purchase is neither owed nor payable. Ledger lines that name it find no
        // invoice below and are passed over.
        if (text(purchase.doc, "purchaseStatus") == QLatin1String("deleted"))
            continue;
        Invoice invoice;
        invoice.purchaseID = purchase.id;
        invoice.doc = purchase.doc;
        invoice.amount = paiseOf(purchase.doc.value(QLatin1String("invoiceAmount")));
        // Paid when it was entered, or the part paid then.
        if (text(purchase.doc, "paymentStatus").compare(kPaid, Qt::CaseInsensitive) == 0)
            invoice.paid = invoice.amount;
        else
            invoice.paid = paiseOf(purchase.doc.value(QLatin1String("PaidAmount")));
        ledger.invoices.append(invoice);
    }
    // Dates are compared as texts, which gives calendar order for year-first dates and puts an
    // empty date first. The purchase ID decides between equal dates, so the order doesn't depend
    // on how the database lists them. Inside the lambda, db is the second date and not the
    // database.
    std::stable_sort(ledger.invoices.begin(), ledger.invoices.end(), [](const Invoice &a, const Invoice &b) {
        const QString da = text(a.doc, "invoiceDate");
        const QString db = text(b.doc, "invoiceDate");
        return da != db ? da < db : a.purchaseID < b.purchaseID;
    });
    // Must follow the sort, since the positions stored here are the final ones.
    for (qsizetype i = 0; i < ledger.invoices.size(); ++i)
        ledger.invoiceIndex.insert(ledger.invoices.at(i).purchaseID, i);
    for (const StoredDocument &stored : db.listByStore(Kind::PurchaseReturns, storeID)) {
        StoredReturn r{stored.id, stored.doc,
                       text(stored.doc, "status_payment_settle").compare(kSettled, Qt::CaseInsensitive) == 0};
        ledger.returns.append(r);
    }
    for (const StoredDocument &payment : db.listByStore(Kind::SupplierPayments, storeID)) {
        // Adds to what was entered with the purchase. An invoice of 100.00 entered with 30.00 paid
        // and then given a ledger line of 50.00 ends at 80.00 paid and 20.00 pending.
        for (const QJsonValue &line : payment.doc.value(QLatin1String("paymentArray")).toArray())
            if (Invoice *invoice = ledger.invoice(text(line.toObject(), "purchaseID")))
                invoice->paid += paiseOf(line.toObject().value(QLatin1String("amountPaying")));
        // A payment's returns are looked up under the payment's own supplier, since a return
        // number alone may not be unique.
        const QString supplierID = text(payment.doc, "supplierID");
        for (const QJsonValue &used : payment.doc.value(QLatin1String("returns")).toArray())
            if (StoredReturn *r = ledger.returnOf(supplierID, text(used.toObject(), "returnNo")))
                r->settled = true;
        const QString at = text(payment.doc, "createdAt");
        // operator[] creates an empty entry for a supplier seen for the first time; the isEmpty
        // test below then lets the first payment in.
        LastPayment &last = ledger.lastPayment[supplierID];
        // With >=, the payment listed later wins when two have the same time. The comparison is of
        // texts and relies on "createdAt" having one fixed format.
        if (last.at.isEmpty() || at >= last.at)
            last = {at, payment.doc};
    }
    return ledger;
}

// Tries the supplier record's "entityName", then its "supplierName", then the name written on the
// given purchase. An unknown supplier yields an empty object from the hash, so it falls through to
// the purchase without a separate check.
QString supplierNameOf(const Ledger &ledger, const QString &supplierID, const QJsonObject &fallback)
{
    const QJsonObject supplier = ledger.suppliers.value(supplierID);
    QString name = text(supplier, "entityName");
    if (name.isEmpty())
        name = text(supplier, "supplierName");
    return name.isEmpty() ? text(fallback, "supplierName") : name;
}

// An explicit "purchaseType" wins. Without one, the boolean "aux" decides, and a missing or
// non-boolean "aux" gives "main" because toBool falls back to false.
QString purchaseTypeOf(const QJsonObject &purchase)
{
    const QString type = text(purchase, "purchaseType");
    if (!type.isEmpty())
        return type;
    return purchase.value(QLatin1String("aux")).toBool() ? QStringLiteral("aux") : QStringLiteral("main");
}

// The return number is passed on as the stored JSON value, so a number stays a number. The total
// goes through paise and therefore comes out rounded to two decimals.
QJsonObject returnEntry(const StoredReturn &r)
{
    return {{QStringLiteral("returnNo"), r.doc.value(QLatin1String("returnNo"))},
            {QStringLiteral("totalReturnValue"), rupees(paiseOf(r.doc.value(QLatin1String("totalReturnValue"))))},
            {QStringLiteral("returnDate"), text(r.doc, "returnDate")}};
}

// One record per supplier the store owes money, largest amount first: the amount, the last
// payment, the invoices with something due (oldest first) and the returns not yet used.
ApiReply getOutstandingSuppliersList(ApiRequest &request)
{
    const Ledger ledger = readLedger(request.db(), request.requireStore());
    // Collects one supplier's open invoices while the ledger is walked; total is in paise until
    // the reply is written.
    struct Owed {
        QString supplierID;
        // The supplier's oldest invoice with something due, kept as the last source for the
        // supplier's name.
        QJsonObject firstPurchase;
        qint64 total = 0;
        QJsonArray invoices;
    };
    QHash<QString, Owed> owed;
    // QHash has no fixed iteration order. This list remembers the order in which suppliers first
    // appear, that is, by their oldest open invoice, and it settles ties in the ranking below.
    QStringList order;
    for (const Invoice &invoice : ledger.invoices) {
        if (invoice.pending() == 0)
            continue;
        const QString supplierID = text(invoice.doc, "supplierID");
        if (!owed.contains(supplierID)) {
            order << supplierID;
            owed.insert(supplierID, Owed{supplierID, invoice.doc, 0, {}});
        }
        // Taken after the insert, because inserting into the hash may move its entries and leave
        // an earlier reference dangling.
        Owed &o = owed[supplierID];
        o.total += invoice.pending();
        o.invoices.append(QJsonObject{{QStringLiteral("invoiceDate"), text(invoice.doc, "invoiceDate")},
                                      {QStringLiteral("invoiceNo"), text(invoice.doc, "invoiceNo")},
                                      {QStringLiteral("purchaseID"), invoice.purchaseID},
                                      {QStringLiteral("invoiceNetValue"), rupees(invoice.amount)},
                                      {QStringLiteral("pendingAmount"), rupees(invoice.pending())},
                                      {QStringLiteral("paymentStatus"), invoice.status()},
                                      {QStringLiteral("purchaseType"), purchaseTypeOf(invoice.doc)}});
    }
    QList<Owed> ranked;
    for (const QString &id : order)
        ranked.append(owed.value(id));
    // Stable, so equal totals keep the order built above: totals of 500, 800 and 500 come out as
    // 800, then the 500 with the older open invoice, then the other.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Owed &a, const Owed &b) { return a.total > b.total; });
    QJsonArray out;
    for (const Owed &o : ranked) {
        QJsonArray returns;
        // Open returns are attached only to suppliers that are owed money; a supplier with an open
        // return and no pending invoice doesn't appear in this list at all. The returns are listed
        // and not subtracted from the total.
        for (const StoredReturn &r : ledger.returns)
            if (!r.settled && text(r.doc, "supplierID") == o.supplierID)
                returns.append(returnEntry(r));
        // A supplier without a ledger payment gives an empty object, which the reply turns into an
        // amount of 0. Money entered as paid with the purchase itself isn't counted as a last
        // payment.
        const QJsonObject last = ledger.lastPayment.value(o.supplierID).doc;
        out.append(QJsonObject{
            {QStringLiteral("supplierID"), o.supplierID},
            {QStringLiteral("supplierName"), supplierNameOf(ledger, o.supplierID, o.firstPurchase)},
            {QStringLiteral("totalOutstandingValue"), rupees(o.total)},
            {QStringLiteral("lastPaymentAmount"), last.isEmpty() ? QJsonValue(0) : last.value(QLatin1String("paymentAmount"))},
            {QStringLiteral("lastPaymentDate"), text(last, "paymentDate")},
            {QStringLiteral("lastPaymentMethod"), text(last, "paymentMethod")},
            {QStringLiteral("invoices"), o.invoices},
            {QStringLiteral("returns"), returns}});
    }
    return ApiReply::json(out);
}

// Turns a query value into a date or refuses the request; key is there only to name the value in
// the message. An empty value is refused too, so both ends of a range are required.
QDate isoDate(const QString &value, const char *key)
{
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw BadRequest(QStringLiteral("The value \"%1\" must be a date as yyyy-MM-dd.").arg(QLatin1String(key)));
    return date;
}

// Splits a comma-separated filter into lower-case entries: "Paid, Unpaid" becomes {"paid",
// "unpaid"}. A missing value gives an empty set, which takes() reads as no restriction.
QSet<QString> listOf(const QString &value)
{
    QSet<QString> out;
    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(part.trimmed().toLower());
    return out;
}

// The set must already be in lower case, as listOf makes it; only the value is lowered here.
bool takes(const QSet<QString> &chosen, const QString &value)
{
    return chosen.isEmpty() || chosen.contains(value.toLower());
}

// Only the first ten characters are read, so "2024-03-05T10:15:00" counts as 2024-03-05. Both ends
// belong to the range. A record whose date can't be read is in no range and is left out.
bool inRange(const QString &date, const QDate &from, const QDate &to)
{
    const QDate day = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() && day >= from && day <= to;
}

// The supplier's purchases and returns dated within the range, with the chosen payment
// statuses and transaction types (none chosen: all), newest first.
ApiReply getSupplierAllInvoices(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    const QDate from = isoDate(request.queryValue(QStringLiteral("fromDate")), "fromDate");
    const QDate to = isoDate(request.queryValue(QStringLiteral("toDate")), "toDate");
    const QString supplierID = request.queryValue(QStringLiteral("supplierID")).trimmed();
    if (supplierID.isEmpty())
        throw BadRequest(QStringLiteral("The value \"supplierID\" is required."));
    // The one status filter covers purchases and returns, which have different status words.
    // Choosing only "Paid" therefore removes every return, and "Unsettled" alone removes every
    // purchase.
    const QSet<QString> statuses = listOf(request.queryValue(QStringLiteral("paymentStatuses")));
    const QSet<QString> types = listOf(request.queryValue(QStringLiteral("transactionTypes")));
    const Ledger ledger = readLedger(request.db(), storeID);

    // The date text is kept beside each record as the sort key, so purchases and returns can be
    // merged although they name their date fields differently.
    QList<QPair<QString, QJsonObject>> rows; // date, record
    if (takes(types, QStringLiteral("Purchase"))) {
        for (const Invoice &invoice : ledger.invoices) {
            const QJsonObject &doc = invoice.doc;
            if (text(doc, "supplierID") != supplierID || !inRange(text(doc, "invoiceDate"), from, to)
                || !takes(statuses, invoice.status()))
                continue;
            // "PaidAmount" is capped at the invoice amount, so that paid plus pending equals the
            // net value even after an overpayment: 120.00 paid on 100.00 is shown as 100.00 and 0.
            // "createdTime" is filled from the purchase's "createdAt", while returns keep it under
            // "createdTime" itself.
            rows.append({text(doc, "invoiceDate"),
                         QJsonObject{{QStringLiteral("purchaseID"), invoice.purchaseID},
                                     {QStringLiteral("supplierID"), supplierID},
                                     {QStringLiteral("supplierName"), supplierNameOf(ledger, supplierID, doc)},
                                     {QStringLiteral("invoiceDate"), text(doc, "invoiceDate")},
                                     {QStringLiteral("invoiceNo"), text(doc, "invoiceNo")},
                                     {QStringLiteral("invoiceType"), QStringLiteral("Purchase")},
                                     {QStringLiteral("invoiceNetValue"), rupees(invoice.amount)},
                                     {QStringLiteral("createdTime"), text(doc, "createdAt")},
                                     {QStringLiteral("createdBy"), text(doc, "createdBy")},
                                     {QStringLiteral("PaidAmount"), rupees(std::min(invoice.paid, invoice.amount))},
                                     {QStringLiteral("pendingAmount"), rupees(invoice.pending())},
                                     {QStringLiteral("paymentStatus"), invoice.status()},
                                     {QStringLiteral("purchaseType"), purchaseTypeOf(doc)},
                                     {QStringLiteral("valueOfGoods"), doc.value(QLatin1String("valueOfGoods"))},
                                     {QStringLiteral("purchaseDiscountAmount"),
                                      doc.value(QLatin1String("purchaseDiscountAmount"))},
                                     {QStringLiteral("totalGSTAmount"), doc.value(QLatin1String("totalGSTAmount"))},
                                     {QStringLiteral("inventoryDetails"), doc.value(QLatin1String("purchaseInventory"))}}});
        }
    }
    for (const StoredReturn &r : ledger.returns) {
        const QJsonObject &doc = r.doc;
        const QString type = doc.value(QLatin1String("isExpiryReturn")).toBool() ? QStringLiteral("Expiry Return")
                                                                                  : QStringLiteral("Return");
        // Taken from the worked-out flag and not from the stored "status_payment_settle", which
        // still holds the old value after a payment has used the return.
        const QString status = r.settled ? kSettled : kUnsettled;
        if (text(doc, "supplierID") != supplierID || !takes(types, type) || !takes(statuses, status)
            || !inRange(text(doc, "returnDate"), from, to))
            continue;
        rows.append({text(doc, "returnDate"),
                     QJsonObject{{QStringLiteral("supplierID"), supplierID},
                                 {QStringLiteral("returnNo"), doc.value(QLatin1String("returnNo"))},
                                 {QStringLiteral("returnDate"), text(doc, "returnDate")},
                                 {QStringLiteral("invoiceType"), type},
                                 {QStringLiteral("totalReturnValue"), rupees(paiseOf(doc.value(QLatin1String("totalReturnValue"))))},
                                 {QStringLiteral("createdTime"), text(doc, "createdTime")},
                                 {QStringLiteral("createdBy"), text(doc, "createdBy")},
                                 {QStringLiteral("status_payment_settle"), status},
                                 {QStringLiteral("valueOfGoods"), doc.value(QLatin1String("valueOfGoods"))},
                                 {QStringLiteral("inventoryDetails"), doc.value(QLatin1String("returnSKU"))}}});
    }
    // Stable, so records with the same date text keep the order in which they were added:
    // purchases by ascending purchase ID, then returns.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray out;
    for (const auto &row : rows)
        out.append(row.second);
    return ApiReply::json(out);
}

// The returned reference points to holder, which the caller supplies because toObject() gives a
// temporary. The holder must live as long as the reference is used; what names the value in the
// refusal.
const QJsonObject &requireObject(const QJsonValue &value, const QString &what, QJsonObject &holder)
{
    if (!value.isObject())
        throw BadRequest(QStringLiteral("%1 must be an object.").arg(what));
    holder = value.toObject();
    return holder;
}

// Checks the form first and the calendar second. "31-Feb-24" fits the pattern, but QDate(2024, 2,
// 31) isn't valid, so it is refused.
bool isPaymentDate(const QString &value)
{
    // Static, so the pattern is compiled once. The month names are English and case-sensitive
    // whatever the locale is: "05-mar-24" doesn't match.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{2})-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch())
        return false;
    const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Two-digit years are read as 2000 to 2099, and indexOf counts from 0 while months count from
    // 1: "05-Mar-24" becomes QDate(2024, 2 + 1, 5).
    return QDate(2000 + match.captured(3).toInt(), int(months.indexOf(match.captured(2))) + 1, match.captured(1).toInt())
        .isValid();
}

// {"data": {"supplierID", "paymentMethod", "paymentAmount", "paymentDate", "paymentArray":
// [{"invoiceNo", "purchaseID", "amountPaying", "purchaseType"}], "isReturnIncluded", "returns":
// [{"returnNo", "returnAmount"}]}}: recorded at once or not at all; no invoice may be paid
// more than is due on it, and a return is used once.
ApiReply addSupplierInvoicePayment(ApiRequest &request)
{
    const QString storeID = request.requireStore();
    QJsonObject holder;
    const QJsonObject data = requireObject(request.jsonBodyObject().value(QLatin1String("data")),
                                           QStringLiteral("The field \"data\""), holder);
    const QString supplierID = text(data, "supplierID").trimmed();
    if (supplierID.isEmpty())
        throw BadRequest(QStringLiteral("The payment names no supplier."));
    if (text(data, "paymentMethod").trimmed().isEmpty())
        throw BadRequest(QStringLiteral("The payment names no payment method."));
    if (!isPaymentDate(text(data, "paymentDate")))
        throw BadRequest(QStringLiteral("The field \"paymentDate\" must be a date as dd-MMM-yy."));
    const QJsonValue amount = data.value(QLatin1String("paymentAmount"));
    // Must be a JSON number; a number written as text is refused here. The amount is stored and
    // shown later as the last payment, while what is due is worked out from the "amountPaying" of
    // each line.
    if (!amount.isDouble() || amount.toDouble() < 0 || !std::isfinite(amount.toDouble()))
        throw BadRequest(QStringLiteral("The field \"paymentAmount\" must be a number not below 0."));
    const QJsonValue lines = data.value(QLatin1String("paymentArray"));
    // At least one invoice line is needed, even when the payment also uses returns.
    if (!lines.isArray() || lines.toArray().isEmpty())
        throw BadRequest(QStringLiteral("The payment names no invoice."));
    const QJsonValue used = data.value(QLatin1String("returns"));
    // Missing and null both mean that no return is used; toArray() then gives an empty list
    // further down, so neither needs a case of its own.
    if (!used.isUndefined() && !used.isNull() && !used.isArray())
        throw BadRequest(QStringLiteral("The field \"returns\" must be a list."));

    Database &db = request.db();
    // Declared outside the lambda because the reply needs it after the transaction has ended.
    QString paymentID;
    // The ledger is read in the same transaction that inserts the payment. Read any earlier, the
    // amounts due could have changed through another payment before this one is stored. A
    // BadRequest thrown in here leaves before the insert is reached.
    db.transaction([&] {
        // A working copy: the changes to paid and settled below are for checking this request and
        // are never written back.
        Ledger ledger = readLedger(db, storeID);
        if (!ledger.suppliers.contains(supplierID))
            throw BadRequest(QStringLiteral("The supplier \"%1\" is not one of the store's suppliers.").arg(supplierID));
        for (const QJsonValue &value : lines.toArray()) {
            QJsonObject lineHolder;
            const QJsonObject &line = requireObject(value, QStringLiteral("An invoice of the payment"), lineHolder);
            const QString purchaseID = text(line, "purchaseID");
            Invoice *invoice = ledger.invoice(purchaseID);
            // The supplier is compared as well, so a payment can't name a purchase of the same
            // store that belongs to another supplier.
            if (!invoice || text(invoice->doc, "supplierID") != supplierID)
                throw BadRequest(QStringLiteral("The purchase \"%1\" is not one of the supplier's invoices.").arg(purchaseID));
            const QJsonValue paying = line.value(QLatin1String("amountPaying"));
            const std::optional<double> x = NumberText::toDouble(paying);
            // Checked before the conversion, because paiseOf would turn an unreadable amount into
            // 0 and hide it.
            if (!x || !std::isfinite(*x) || *x <= 0)
                throw BadRequest(QStringLiteral("Invoice %1: the amount paid must be a number above 0.")
                                     .arg(text(invoice->doc, "invoiceNo")));
            const qint64 paise = paiseOf(paying);
            // Compared in paise, so paying exactly what is due isn't refused through a rounding
            // error.
            if (paise > invoice->pending())
                throw BadRequest(QStringLiteral("Invoice %1: %2 paid, only %3 is due.")
                                     .arg(text(invoice->doc, "invoiceNo"),
                                          NumberText::textOf(rupees(paise)),
                                          NumberText::textOf(rupees(invoice->pending()))));
            // Makes later lines of the same payment see this one. With 100.00 due and two lines of
            // 60.00 and 50.00 for one purchase, the second finds only 40.00 pending and the whole
            // payment is refused.
            invoice->paid += paise;
        }
        for (const QJsonValue &value : used.toArray()) {
            const QString returnNo = text(value.toObject(), "returnNo");
            StoredReturn *r = ledger.returnOf(supplierID, returnNo);
            if (!r)
                throw BadRequest(QStringLiteral("Return %1 is not one of the supplier's returns.").arg(returnNo));
            if (r->settled)
                throw BadRequest(QStringLiteral("Return %1 is settled already.").arg(returnNo));
            // Also catches a return that is listed twice in one payment: the second entry finds it
            // settled.
            r->settled = true;
        }
        paymentID = db.unusedId(Kind::SupplierPayments, QStringLiteral("SPAY"));
        // Starts from everything the client sent and then overwrites the keys the server decides.
        // "isReturnIncluded" is worked out from the list itself, so the client's own value for it
        // has no effect.
        QJsonObject doc = data;
        doc.insert(QStringLiteral("supplierID"), supplierID);
        doc.insert(QStringLiteral("storeID"), storeID);
        doc.insert(QStringLiteral("isReturnIncluded"), !used.toArray().isEmpty());
        // readLedger compares this text to find the last payment, so its format has to stay
        // sortable as text.
        doc.insert(QStringLiteral("createdAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
        doc.insert(QStringLiteral("createdBy"), request.user().id);
        // The payment is the only record written. Purchases and returns stay as they are, and the
        // next readLedger derives their new state from this document.
        db.insert(Kind::SupplierPayments, StoredDocument{paymentID, storeID, QString(), QString(), doc});
    });
    return ApiReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Payment added successfully")},
                                      {QStringLiteral("paymentID"), paymentID}});
}

} // namespace

// The handlers above are local to this source; the server reaches them through the routes added
// here. The two listings are GET, and the payment, which writes, is POST.
void registerSupplierHandlers(BackendServer &server)
{
    server.addRoute(QStringLiteral("/get_outstanding_suppliers_list/"), Methods::Get, Access::SessionAndStore,
                    getOutstandingSuppliersList);
    server.addRoute(QStringLiteral("/get_supplier_all_invoices/"), Methods::Get, Access::SessionAndStore,
                    getSupplierAllInvoices);
    server.addRoute(QStringLiteral("/add_supplier_invoice_payment/"), Methods::Post, Access::SessionAndStore,
                    addSupplierInvoicePayment);
}
