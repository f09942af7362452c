/*
 * Turns stored sales, returns and drafts, in five record shapes, into the row layout of a bill:
 * customer, items with their batches, payments and IDs. The five public normalizers only pick a
 * shape; the helpers branch on it for the few fields that differ. Missing or null fields become
 * blank text, 0 or false, and wrongly typed lists or objects read as empty, so normalizing reports
 * no errors. unreadableReason is the separate check that names such a problem, and it has to be
 * run before normalizing if the caller wants to know.
 */
#include "sales/utils/sales_data_normalize_util.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// The kind of record being read. It decides which source fields are used, how lines are grouped
// and which output keys exist.
enum class Shape { PastSale, PastReturn, MainDraft, SmallPastSale, SmallDraft };

// A key that is absent and a key stored as null count as the same thing throughout.
bool isMissing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// Only a missing value is replaced. One that is present keeps its own type, so an ID stored as the
// number 1042 stays a number and isn't turned into text.
QJsonValue textOr(const QJsonObject &from, const char *key)
{
    const QJsonValue v = from.value(QLatin1String(key));
    return isMissing(v) ? QJsonValue(QString()) : v;
}

// A missing value becomes 0; a number stored as text passes through as text.
QJsonValue numberOr(const QJsonObject &from, const char *key)
{
    const QJsonValue v = from.value(QLatin1String(key));
    return isMissing(v) ? QJsonValue(0) : v;
}

QJsonValue flagOr(const QJsonObject &from, const char *key)
{
    const QJsonValue v = from.value(QLatin1String(key));
    return isMissing(v) ? QJsonValue(false) : v;
}

// The record's text, else the customer block's when the record has none.
QJsonValue recordOrUser(const QJsonObject &record, const QJsonObject &user, const char *recordKey, const char *userKey)
{
    const QJsonValue own = record.value(QLatin1String(recordKey));
    // An empty string counts as having none, but other present values, 0 included, are kept.
    if (!isMissing(own) && !(own.isString() && own.toString().isEmpty()))
        return own;
    return textOr(user, userKey);
}

// Anything that isn't a list reads as an empty one, so callers can loop without testing.
QJsonArray listOf(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toArray();
}

// Drafts alone carry originalExpiryDate and isNegativeInventoryEnabled into their rows.
bool isDraftShape(Shape shape)
{
    return shape == Shape::MainDraft || shape == Shape::SmallDraft;
}

// One future batch row.
QJsonObject batchEntry(const QJsonObject &line, Shape shape)
{
    // Reads the same line fields as itemEntry, so the first batch of an item repeats the item's
    // own figures. A field added to one usually belongs in the other too.
    QJsonObject batch;
    batch.insert(QStringLiteral("batchNo"), textOr(line, "batchNo"));
    batch.insert(QStringLiteral("expiryDate"), textOr(line, "expDate"));
    if (isDraftShape(shape))
        batch.insert(QStringLiteral("originalExpiryDate"), textOr(line, "originalExpiryDate"));
    // A return counts its full packs under "quantityReturned"; the other shapes use "quantity".
    // The output key is the same for all.
    batch.insert(QStringLiteral("quantityBulk"),
                 numberOr(line, shape == Shape::PastReturn ? "quantityReturned" : "quantity"));
    batch.insert(QStringLiteral("quantityLoose"), numberOr(line, "tablets"));
    batch.insert(QStringLiteral("mrp"), numberOr(line, "mrp"));
    batch.insert(QStringLiteral("discount"), numberOr(line, "discount"));
    // Read as text, so a missing rate becomes blank and stays distinct from a stored 0.
    batch.insert(QStringLiteral("gst"), textOr(line, "gst"));
    batch.insert(QStringLiteral("amount"), numberOr(line, "totalAmount"));
    batch.insert(QStringLiteral("sellRate"), numberOr(line, "unitPrice"));
    batch.insert(QStringLiteral("inventoryID"), textOr(line, "inventoryID"));
    return batch;
}

// One future item row, from the first medicine entry of its group.
QJsonObject itemEntry(const QJsonObject &line, Shape shape, const QString &groupID, const QString &payMode)
{
    // Describes the group's first line only. The caller adds "multipleBatches" afterwards, and
    // later lines of the group don't change the figures set here.
    QJsonObject item;
    const bool small = shape == Shape::SmallPastSale || shape == Shape::SmallDraft;
    // For a past compact sale the group ID is the invoice ID, so "draftID" then holds an invoice
    // ID. For a compact draft it is the draft's own ID.
    if (small)
        item.insert(QStringLiteral("draftID"), groupID);
    item.insert(QStringLiteral("skuID"), textOr(line, "skuID"));
    item.insert(QStringLiteral("skuName"), textOr(line, "medicineName"));
    item.insert(QStringLiteral("pack"), textOr(line, "pack"));
    // A past compact sale gets no "hsn" key at all, not a blank one.
    if (shape != Shape::SmallPastSale)
        item.insert(QStringLiteral("hsn"), textOr(line, "hsn"));
    item.insert(QStringLiteral("batchNo"), textOr(line, "batchNo"));
    item.insert(QStringLiteral("expiryDate"), textOr(line, "expDate"));
    if (isDraftShape(shape))
        item.insert(QStringLiteral("originalExpiryDate"), textOr(line, "originalExpiryDate"));
    item.insert(QStringLiteral("quantityBulk"),
                numberOr(line, shape == Shape::PastReturn ? "quantityReturned" : "quantity"));
    item.insert(QStringLiteral("quantityLoose"), numberOr(line, "tablets"));
    item.insert(QStringLiteral("mrp"), numberOr(line, "mrp"));
    item.insert(QStringLiteral("discount"), numberOr(line, "discount"));
    item.insert(QStringLiteral("gst"), textOr(line, "gst"));
    item.insert(QStringLiteral("amount"), numberOr(line, "totalAmount"));
    item.insert(QStringLiteral("sellRate"), numberOr(line, "unitPrice"));
    item.insert(QStringLiteral("inventoryID"), textOr(line, "inventoryID"));
    // Only a main draft can hold return rows among its sale rows, so the other shapes leave these
    // flags out.
    if (shape == Shape::MainDraft) {
        item.insert(QStringLiteral("isReturnRow"), flagOr(line, "isReturnRow"));
        item.insert(QStringLiteral("isManualReturn"), flagOr(line, "isManualReturn"));
    }
    if (isDraftShape(shape))
        item.insert(QStringLiteral("isNegativeInventoryEnabled"), flagOr(line, "isNegativeInventoryEnabled"));
    if (small) {
        // Stored sales are marked as submitted and drafts are not, so the two can be told apart
        // once they share a layout.
        item.insert(QStringLiteral("isRowSubmitted"), shape == Shape::SmallPastSale);
        // A past sale keeps its payment modes in a list beside the lines, read by the caller; a
        // draft keeps the mode in the line itself.
        item.insert(QStringLiteral("paymentMode"),
                    shape == Shape::SmallPastSale ? QJsonValue(payMode) : textOr(line, "paymentMode"));
    }
    return item;
}

// Reads one of the lists that run parallel to the medicine lines. A list shorter than the lines
// gives blank text past its end.
QString textAt(const QJsonArray &list, qsizetype index)
{
    return index < list.size() ? NumberText::textOf(list.at(index)) : QString();
}

// Medicine entries grouped into item entries by their key (the SKU for a
// main bill, the invoice or draft ID of a compact row), in first-seen order.
QJsonArray itemizedData(const QJsonObject &record, Shape shape)
{
    // The three lists are matched by position: entry i of "invoiceID" and "rowLevelPaymentMode"
    // belongs to line i. Only past compact sales use the last two; for other shapes they may be
    // absent.
    const QJsonArray lines = listOf(record, "medicineArray");
    const QJsonArray invoiceIDs = listOf(record, "invoiceID");
    const QJsonArray payModes = listOf(record, "rowLevelPaymentMode");
    // Items and keys grow together, so the position of a key in one is the position of its item in
    // the other. Both appends at the end of the loop are needed.
    QList<QJsonObject> items;
    QStringList keys;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        QString key;
        QString payMode;
        if (shape == Shape::SmallPastSale) {
            // Lines past the end of the invoice list get a blank key and so end up together in one
            // item.
            key = textAt(invoiceIDs, i);
            payMode = textAt(payModes, i);
        } else if (shape == Shape::SmallDraft) {
            key = NumberText::textOf(line.value(QLatin1String("draftID")));
        } else {
            key = NumberText::textOf(line.value(QLatin1String("skuID")));
        }
        // Searches all keys so far, not just the previous one, so lines of one group need not be
        // adjacent. With keys A, B, A the result is two items, and A has two batches.
        const qsizetype at = keys.indexOf(key);
        const QJsonObject batch = batchEntry(line, shape);
        if (at >= 0) {
            // toArray gives a copy, so the batch is added to the copy and the copy is written
            // back. Without the insert below the new batch would be lost.
            QJsonArray batches = items[at].value(QLatin1String("multipleBatches")).toArray();
            batches.append(batch);
            items[at].insert(QStringLiteral("multipleBatches"), batches);
            Logger::writeLog(QStringLiteral("SALES      |  it is multiple batch medicine so adding it in existing item"));
            // Quantities are not added up. Two lines of one SKU with quantities 2 and 3 give an
            // item whose quantityBulk is 2 and whose batches hold 2 and 3.
            continue;
        }
        QJsonObject item = itemEntry(line, shape, key, payMode);
        // The first line is also the first batch, so even an item with a single line has a list of
        // one.
        item.insert(QStringLiteral("multipleBatches"), QJsonArray{batch});
        items.append(item);
        keys.append(key);
    }
    QJsonArray out;
    for (const QJsonObject &item : items)
        out.append(item);
    return out;
}

QJsonObject customerData(const QJsonObject &record, Shape shape)
{
    // A missing customer block reads as an empty object, giving a customer whose fields are blank
    // or false.
    const QJsonObject user = record.value(QLatin1String("userDetails")).toObject();
    QJsonObject c;
    // A main draft stores its customer under nearly the keys used here, so it is copied across and
    // returned early. The stored bills below need some keys renamed and take some fields from the
    // record.
    if (shape == Shape::MainDraft) {
        c.insert(QStringLiteral("name"), textOr(user, "name"));
        c.insert(QStringLiteral("mobileNo"), textOr(user, "mobileNo"));
        c.insert(QStringLiteral("patienWhNo"), textOr(user, "patienWhNo"));
        c.insert(QStringLiteral("abhaNumber"), textOr(user, "abhaNumber"));
        c.insert(QStringLiteral("doctorRegNo"), textOr(user, "doctorRegNo"));
        c.insert(QStringLiteral("doctorName"), textOr(user, "doctorName"));
        c.insert(QStringLiteral("patientName"), textOr(user, "patientName"));
        c.insert(QStringLiteral("neighbour"), flagOr(user, "neighbour"));
        c.insert(QStringLiteral("premium"), flagOr(user, "premium"));
        c.insert(QStringLiteral("userID"), textOr(user, "userID"));
        c.insert(QStringLiteral("address"), textOr(user, "address"));
        c.insert(QStringLiteral("dob"), textOr(user, "dob"));
        c.insert(QStringLiteral("pinCode"), textOr(user, "pinCode"));
        c.insert(QStringLiteral("gender"), textOr(user, "gender"));
        c.insert(QStringLiteral("age"), textOr(user, "age"));
        c.insert(QStringLiteral("city"), textOr(user, "city"));
        c.insert(QStringLiteral("profession"), textOr(user, "profession"));
        c.insert(QStringLiteral("counterpartyGSTIN"), textOr(user, "counterpartyGSTIN"));
        return c;
    }
    // The display name comes from the block's "patientName", whereas "patientName" further down
    // comes from the record itself.
    c.insert(QStringLiteral("name"), textOr(user, "patientName"));
    c.insert(QStringLiteral("mobileNo"), textOr(user, "mobileNo"));
    c.insert(QStringLiteral("patienWhNo"), textOr(user, "patienWhNo"));
    c.insert(QStringLiteral("abhaNumber"), textOr(user, "abhaNumber"));
    // A bill stored by this program keeps its doctor in its customer block.
    c.insert(QStringLiteral("doctorRegNo"), recordOrUser(record, user, "doctorRegistrationNumber", "doctorRegNo"));
    // The bill's own doctor wins; the block's is used when the record has none or an empty string.
    c.insert(QStringLiteral("doctorName"), recordOrUser(record, user, "doctorName", "doctorName"));
    c.insert(QStringLiteral("patientName"), textOr(record, "patientName"));
    c.insert(QStringLiteral("neighbourhood"), flagOr(user, "neighbour"));
    c.insert(QStringLiteral("premium"), flagOr(user, "neighbour"));
    c.insert(QStringLiteral("userID"), textOr(user, "userID"));
    c.insert(QStringLiteral("address"), textOr(user, "address"));
    // Renamed from "dob", which a main draft keeps as it is.
    c.insert(QStringLiteral("dateOfBirth"), textOr(user, "dob"));
    c.insert(QStringLiteral("pinCode"), textOr(user, "pinCode"));
    c.insert(QStringLiteral("gender"), textOr(user, "gender"));
    // The balance is carried for past sales only; a return has no such key.
    if (shape == Shape::PastSale)
        c.insert(QStringLiteral("userBalance"), textOr(user, "userBalance"));
    c.insert(QStringLiteral("counterpartyGSTIN"), textOr(user, "counterpartyGSTIN"));
    return c;
}

// Shared by the past sale, past return and main draft. Compact records skip it, since they have no
// customer or bill-level fields in their result.
QJsonObject mainBill(const QJsonObject &record, Shape shape)
{
    QJsonObject bill;
    bill.insert(QStringLiteral("customerData"), customerData(record, shape));
    bill.insert(QStringLiteral("salesItemizedData"), itemizedData(record, shape));
    // Payments are passed on as stored, without renaming or defaults.
    bill.insert(QStringLiteral("paymentArray"), listOf(record, "paymentArray"));
    bill.insert(QStringLiteral("invoiceDate"), textOr(record, "invoiceDate"));
    // Of the three IDs only the one matching the shape is filled; the other two are present but
    // blank, even when the record holds a value for them.
    bill.insert(QStringLiteral("invoiceID"), shape == Shape::PastSale ? textOr(record, "invoiceID") : QString());
    bill.insert(QStringLiteral("returnID"), shape == Shape::PastReturn ? textOr(record, "returnID") : QString());
    bill.insert(QStringLiteral("draftID"), shape == Shape::MainDraft ? textOr(record, "draftID") : QString());
    bill.insert(QStringLiteral("saleType"), textOr(record, "saleType"));
    if (shape != Shape::MainDraft) {
        // A return's number is read from its own field but written under "salesInvoiceNumber", so
        // the reader of the result needs one key for both.
        const QJsonValue number =
            record.value(shape == Shape::PastReturn ? QLatin1String("returnInvoiceNumber") : QLatin1String("salesInvoiceNumber"));
        // Left out when missing, not written as blank, so a reader can test for the key. The same
        // goes for "posID".
        if (!isMissing(number))
            bill.insert(QStringLiteral("salesInvoiceNumber"), number);
        const QJsonValue posID = record.value(QLatin1String("posID"));
        if (!isMissing(posID))
            bill.insert(QStringLiteral("posID"), posID);
    }
    return bill;
}

// Numbers are accepted as text because IDs may be stored either way. Booleans, lists and objects
// are refused.
bool isTextLike(const QJsonValue &v)
{
    return isMissing(v) || v.isString() || v.isDouble();
}

bool isNumberLike(const QJsonValue &v)
{
    return isMissing(v) || NumberText::toDouble(v).has_value();
}

} // namespace

QJsonObject SalesDataNormalizeUtil::normalizePastMainSales(const QJsonObject &record)
{
    return mainBill(record, Shape::PastSale);
}

QJsonObject SalesDataNormalizeUtil::normalizePastReturn(const QJsonObject &record)
{
    return mainBill(record, Shape::PastReturn);
}

QJsonObject SalesDataNormalizeUtil::normalizeDraftDataMainSales(const QJsonObject &record)
{
    return mainBill(record, Shape::MainDraft);
}

// The result holds items only. Each item stands for one invoice, with its payment mode on the row.
QJsonObject SalesDataNormalizeUtil::normalizePastSmallSales(const QJsonObject &record)
{
    return QJsonObject{{QStringLiteral("salesItemizedData"), itemizedData(record, Shape::SmallPastSale)}};
}

// Each item stands for one draft, grouped by the "draftID" of its lines.
QJsonObject SalesDataNormalizeUtil::normalizeDraftDataSmallSales(const QJsonObject &record)
{
    return QJsonObject{{QStringLiteral("salesItemizedData"), itemizedData(record, Shape::SmallDraft)}};
}

// Returns the first problem found as text, or nullopt when the record can be read. The record
// isn't changed, and the normalizers don't call this themselves: given "medicineArray" as a string
// they would produce a bill without items.
std::optional<QString> SalesDataNormalizeUtil::unreadableReason(const QJsonObject &record)
{
    for (const char *key : {"medicineArray", "paymentArray"}) {
        const QJsonValue list = record.value(QLatin1String(key));
        // Absent lists are allowed; they normalize to empty ones.
        if (isMissing(list))
            continue;
        if (!list.isArray())
            return QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key));
        // Checked first because the loops below call toObject on each entry, which would turn a
        // wrong entry into an empty object that passes as all missing.
        for (const QJsonValue &entry : list.toArray())
            if (!entry.isObject())
                return QStringLiteral("an entry of \"%1\" is not an object").arg(QLatin1String(key));
    }
    const QJsonArray lines = listOf(record, "medicineArray");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        // Both quantity fields are tested whatever the kind of record, since this check isn't told
        // the shape.
        for (const char *key : {"quantity", "quantityReturned", "tablets", "mrp", "discount", "totalAmount", "unitPrice"})
            if (!isNumberLike(line.value(QLatin1String(key))))
                return QStringLiteral("\"%1\" of medicine entry %2 is not a number").arg(QLatin1String(key)).arg(i + 1);
        // These are the fields read with textOr or used as group keys. "gst" is among them, so a
        // rate may be text or a number.
        for (const char *key : {"skuID", "medicineName", "pack", "hsn", "batchNo", "expDate", "originalExpiryDate",
                                "gst", "inventoryID", "draftID", "paymentMode"})
            if (!isTextLike(line.value(QLatin1String(key))))
                return QStringLiteral("\"%1\" of medicine entry %2 is not a text").arg(QLatin1String(key)).arg(i + 1);
    }
    // A payment without an amount passes; one that is present must convert to a whole number.
    for (const QJsonValue &payment : listOf(record, "paymentArray")) {
        const QJsonValue amount = payment.toObject().value(QLatin1String("paymentAmount"));
        if (!isMissing(amount) && !NumberText::toWhole(amount))
            return QStringLiteral("the payment amount %1 is not a whole number").arg(NumberText::textOf(amount));
    }
    // A record may lack its customer, but one of another type would be read as blank and lose its
    // details without notice.
    const QJsonValue user = record.value(QLatin1String("userDetails"));
    if (!isMissing(user) && !user.isObject())
        return QStringLiteral("\"userDetails\" is not an object");
    // Bill-level fields, including those read for only one shape, such as "returnID".
    for (const char *key : {"invoiceID", "returnID", "draftID", "invoiceDate", "saleType", "posID", "salesInvoiceNumber",
                            "returnInvoiceNumber", "doctorName", "doctorRegistrationNumber", "patientName"}) {
        const QJsonValue v = record.value(QLatin1String(key));
        // A stored compact sale lists its invoice IDs.
        if (QLatin1String(key) == QLatin1String("invoiceID") && v.isArray())
            continue;
        if (!isTextLike(v))
            return QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key));
    }
    // Reached only when every check above has passed.
    return std::nullopt;
}
