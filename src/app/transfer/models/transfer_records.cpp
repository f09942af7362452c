/*
 * Reads stores, products, batches and past transfers from JSON, writes most of them back, and
 * prices what is moved. Store and HistoryEntry refuse input that lacks what they need, while
 * batches and most product fields fall back to empty texts or zeros. A grid row and a past
 * transfer both price their lines through lineAmount, but the row divides by the rounded pack size
 * and the past transfer by the unrounded one. Expiry texts and history timestamps go through the
 * same parser, parseExpiry.
 */
#include "transfer/models/transfer_records.h"

#include "core/calculations/number_text.h"
#include "core/utils/value_parsing.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace Transfer {

namespace {

// Matches the first run of digits with an optional decimal part: "10 x 1.5" gives 10 and ".5"
// gives .5. Signs are not captured, so "-5" reads as 5. The pattern is static, so it is built once
// and shared by later calls.
const QRegularExpression &numberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d*\\.?\\d+)"));
    return pattern;
}

std::optional<double> firstNumber(const QString &pack)
{
    const QRegularExpressionMatch match = numberPattern().match(pack);
    if (!match.hasMatch())
        return std::nullopt;
    return NumberText::toDouble(match.captured(1));
}

// A missing key, a null and a value of another kind all give the empty text, so a number sent
// where a text is expected is dropped, not converted.
QString textOr(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A text read as a whole number written in digits, whatever kind the value held.
qint64 digitsOf(const QJsonValue &value)
{
    static const QRegularExpression digits(QStringLiteral("^-?\\d+$"));
    const QString text = NumberText::textOf(value);
    // The check comes before the conversion so that a text such as "12.5" counts as 0 instead of
    // being cut or rounded to a whole number.
    if (!digits.match(text).hasMatch())
        return 0;
    return NumberText::toWhole(text).value_or(0);
}

// packs × price + loose × price ÷ packSize; 0 for a figure too large to work out.
Money lineAmount(double price, qint64 packs, qint64 loose, double packSize)
{
    const std::optional<Decimal> rate = Decimal::fromDouble(price);
    const std::optional<Decimal> divisor = Decimal::fromDouble(packSize);
    // A price or pack size that Decimal cannot hold makes the whole line zero. Callers pass a pack
    // size above 0, which the division below relies on.
    if (!rate || !divisor)
        return Money();
    // The pack part and the loose part fall back to zero separately, so one that cannot be worked
    // out does not remove the other. With price 100, 2 packs, 5 loose and pack size 10 the result
    // is 200 + 500 ÷ 10 = 250.
    const Money whole = Money::product(*rate, Decimal::whole(packs)).value_or(Money());
    const std::optional<Money> looseValue = Money::product(*rate, Decimal::whole(loose));
    // Multiplying before dividing keeps a full pack's worth of loose units at the full price: 10 ×
    // 3 ÷ 3 is 10, while 10 ÷ 3 rounded first would give 3.33 × 3 = 9.99.
    const Money part = looseValue ? looseValue->dividedBy(*divisor).value_or(Money()) : Money();
    return whole + part;
}

} // namespace

std::optional<QDateTime> parseExpiry(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // A text that fails as a date-time gets a second try as a date. startOfDay is used because
        // midnight does not exist on some clock-change days.
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            parsed = date.startOfDay();
    }
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// ---- Store ----------------------------------------------------------------------------

std::optional<Store> Store::fromJson(const QJsonObject &json)
{
    Store store;
    // Pairs each key with a pointer into the local store, so the loop applies one rule to all of
    // them. A new text field needs its entry here, and its own line in toJson.
    const std::pair<const char *, QString *> fields[] = {
        {"storeID", &store.storeID}, {"storeName", &store.storeName}, {"unitNo", &store.unitNo},
        {"street", &store.street},   {"locality", &store.locality},   {"area", &store.area},
        {"city", &store.city},       {"pin", &store.pin},             {"state", &store.state},
        {"branch", &store.branch}};
    for (const auto &[key, field] : fields) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isString())
            *field = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            return std::nullopt;
    }
    return store;
}

// Leaves out branch, which fromJson does read, so that field does not survive a round trip through
// this JSON.
QJsonObject Store::toJson() const
{
    return QJsonObject{{QStringLiteral("storeID"), storeID}, {QStringLiteral("storeName"), storeName},
                       {QStringLiteral("unitNo"), unitNo},   {QStringLiteral("street"), street},
                       {QStringLiteral("locality"), locality}, {QStringLiteral("area"), area},
                       {QStringLiteral("city"), city},       {QStringLiteral("pin"), pin},
                       {QStringLiteral("state"), state}};
}

QString Store::address() const
{
    QStringList parts;
    // The store's name, state and branch are not part of the address. Skipping empty parts avoids
    // doubled commas: unit "12", no street, locality or area, city "Pune" and no pin give "12,
    // Pune".
    for (const QString &part : {unitNo, street, locality, area, city, pin})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(", "));
}

// ---- Product --------------------------------------------------------------------------

std::optional<Product> Product::fromJson(const QJsonObject &json)
{
    // The SKU is the only required key, and an empty text passes.
    const QJsonValue sku = json.value(QLatin1String("skuID"));
    if (!sku.isString())
        return std::nullopt;
    Product product;
    product.skuID = sku.toString();
    product.productName = textOr(json, "medicine_name");
    product.pack = textOr(json, "pack");
    product.gst = textOr(json, "gst");
    product.rackNo = textOr(json, "rackNo");
    product.boxNo = textOr(json, "boxNo");
    product.company = textOr(json, "manufacturedBy");
    product.hsn = textOr(json, "hsn");
    product.category = textOr(json, "category");
    product.subCategory = textOr(json, "subCategory");
    // Only a JSON true counts; the text "true" gives false.
    product.sellLoose = json.value(QLatin1String("sellLoose")).toBool(false);
    product.packagingType = textOr(json, "packagingType");
    product.skuImage = textOr(json, "skuImage");
    const QJsonValue type = json.value(QLatin1String("type"));
    if (type.isArray())
        product.type = type.toArray();
    // The totals may arrive as numbers or as texts, so they go through digitsOf, which gives 0 for
    // what is not written as a whole number.
    product.totalQuantity = digitsOf(json.value(QLatin1String("total_quantity")));
    product.totalTablets = digitsOf(json.value(QLatin1String("total_tablets")));
    return product;
}

// The keys are this record's own field names, not the ones fromJson reads: "productName" here is
// "medicine_name" there, and "company" is "manufacturedBy". The output therefore cannot be fed
// back to fromJson unchanged.
QJsonObject Product::toJson() const
{
    return QJsonObject{{QStringLiteral("skuID"), skuID},
                       {QStringLiteral("productName"), productName},
                       {QStringLiteral("pack"), pack},
                       {QStringLiteral("gst"), gst},
                       {QStringLiteral("rackNo"), rackNo},
                       {QStringLiteral("boxNo"), boxNo},
                       {QStringLiteral("company"), company},
                       {QStringLiteral("hsn"), hsn},
                       {QStringLiteral("category"), category},
                       {QStringLiteral("subCategory"), subCategory},
                       {QStringLiteral("sellLoose"), sellLoose},
                       {QStringLiteral("packagingType"), packagingType},
                       {QStringLiteral("skuImage"), skuImage},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("totalQuantity"), totalQuantity},
                       {QStringLiteral("totalTablets"), totalTablets}};
}

qint64 Product::packSize() const
{
    const std::optional<double> number = firstNumber(pack);
    if (!number || *number <= 0)
        return 1;
    // The second check is needed because a positive number can still round to 0: "0.4" passes the
    // first test, rounds to 0 and ends as 1.
    const qint64 rounded = NumberText::nearestWhole(*number).value_or(1);
    return rounded < 1 ? 1 : rounded;
}

// Differs from packSize for fractional packs: "7.5 ml" gives 7.5 here and 8 there. Five loose
// units at price 60 then cost 300 ÷ 7.5 = 40 in a past transfer but 300 ÷ 8 = 37.50 in a grid row.
double packNumber(const QString &pack)
{
    const std::optional<double> number = firstNumber(pack);
    return number && *number > 0 ? *number : 1.0;
}

// ---- BatchInventory -------------------------------------------------------------------

BatchInventory::BatchInventory(QString batchNo_, QString expiry_, QString inventoryID_, bool isAux_,
                               qint64 quantityBulk_, double effectivePrice_, double mrp_, qint64 quantityLoose_)
    : inventoryID(std::move(inventoryID_)), batchNo(std::move(batchNo_)), expiry(std::move(expiry_)), mrp(mrp_),
      quantityBulk(quantityBulk_), quantityLoose(quantityLoose_), effectivePrice(effectivePrice_), isAux(isAux_)
{
    // The display texts are worked out only here, from the expiry just stored. Assigning the
    // public expiry field later leaves them showing the old date.
    setExpiryFormats();
}

void BatchInventory::setExpiryFormats()
{
    // "2026-03-05" becomes "03/26" and "05/03/2026". For an unreadable expiry the short form is
    // empty, while the long form shows the raw text, so the user still sees what was received.
    if (const auto parsed = parseExpiry(expiry)) {
        m_expiryMMYY = parsed->toString(QStringLiteral("MM/yy"));
        m_expiryDDMMYYYY = parsed->toString(QStringLiteral("dd/MM/yyyy"));
    } else {
        m_expiryMMYY.clear();
        m_expiryDDMMYYYY = expiry;
    }
}

std::optional<QDateTime> BatchInventory::readableExpiry() const { return parseExpiry(expiry); }

QDateTime BatchInventory::expiryDateTime() const
{
    return readableExpiry().value_or(QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
}

BatchInventory BatchInventory::fromInventoryRecord(const QJsonObject &record)
{
    // Loose stock sits in a nested object; when that is absent or of another kind, the batch has
    // no loose units.
    const QJsonValue loose = record.value(QLatin1String("looseInventoryDetails"));
    const qint64 looseUnits =
        loose.isObject() ? parseInt(loose.toObject().value(QLatin1String("sellableInventory"))) : 0;
    return BatchInventory(textOr(record, "batchID"), textOr(record, "expDate"), textOr(record, "inventoryID"),
                          record.value(QLatin1String("test")).toString() == QLatin1String("aux"),
                          parseInt(record.value(QLatin1String("sellableInventory"))),
                          parseDouble(record.value(QLatin1String("effectivePurchaseRateIncFreeQty"))),
                          parseDouble(record.value(QLatin1String("mrp"))), looseUnits);
}

// The quantities here are what the past transfer moved, not stock on hand. Unlike the stock
// record, numbers must be real JSON numbers: a quantity sent as the text "5", or as 2.5, becomes
// 0.
BatchInventory BatchInventory::fromTransferLine(const QJsonObject &line)
{
    return BatchInventory(textOr(line, "batchNo"), textOr(line, "expiry"), textOr(line, "inventoryID"),
                          line.value(QLatin1String("isAux")).toBool(false),
                          line.value(QLatin1String("quantity")).toInteger(0),
                          line.value(QLatin1String("effectivePrice")).toDouble(0),
                          line.value(QLatin1String("mrp")).toDouble(0),
                          line.value(QLatin1String("tablet")).toInteger(0));
}

// Writes the raw expiry only; the two display texts are derived from it and stay out.
QJsonObject BatchInventory::toJson() const
{
    return QJsonObject{{QStringLiteral("inventoryID"), inventoryID},
                       {QStringLiteral("batchNo"), batchNo},
                       {QStringLiteral("expiry"), expiry},
                       {QStringLiteral("mrp"), mrp},
                       {QStringLiteral("quantityBulk"), quantityBulk},
                       {QStringLiteral("quantityLoose"), quantityLoose},
                       {QStringLiteral("effectivePrice"), effectivePrice},
                       {QStringLiteral("margin"), margin},
                       {QStringLiteral("isAux"), isAux},
                       {QStringLiteral("isLoose"), isLoose}};
}

// The same quantity keys appear at two levels: the outer ones are what is taken from the batch,
// those inside "batch" are the batch's own.
QJsonObject SelectedBatch::toJson() const
{
    return QJsonObject{{QStringLiteral("batch"), batch.toJson()},
                       {QStringLiteral("quantityBulk"), quantityBulk},
                       {QStringLiteral("quantityLoose"), quantityLoose}};
}

// ---- TransferOrderItem ----------------------------------------------------------------

TransferOrderItem::TransferOrderItem(bool expanded, Product product_, QList<SelectedBatch> batches)
    : product(std::move(product_)), selectedBatches(std::move(batches)), isExpanded(expanded)
{
}

// Rounding happens per batch, not on the sum. At price 10 and pack size 3, one loose unit from
// each of two batches gives 3.33 + 3.33 = 6.66, not 6.67. A row without batches totals zero.
Money TransferOrderItem::totalAmount() const
{
    const double packSize = double(product.packSize());
    Money total;
    for (const SelectedBatch &selected : selectedBatches)
        total += lineAmount(selected.batch.effectivePrice, selected.quantityBulk, selected.quantityLoose, packSize);
    return total;
}

// Quantities at this level are the cells' texts as typed, apart from the numbers within each
// selected batch. The expanded and selected flags and the error texts are not written.
QJsonObject TransferOrderItem::toJson() const
{
    QJsonArray batches;
    for (const SelectedBatch &selected : selectedBatches)
        batches.append(selected.toJson());
    return QJsonObject{{QStringLiteral("product"), product.toJson()},
                       {QStringLiteral("selectedBatches"), batches},
                       {QStringLiteral("itemName"), itemName},
                       {QStringLiteral("batch"), batch},
                       {QStringLiteral("bulkQuantity"), bulkQuantity},
                       {QStringLiteral("looseQuantity"), looseQuantity}};
}

// ---- HistoryEntry ---------------------------------------------------------------------

std::optional<HistoryEntry> HistoryEntry::fromJson(const QJsonObject &json, QString *error)
{
    // Records the reason only if the caller passed a place for it. The checks below stop at the
    // first failure, so error names one problem, and it is left untouched on success.
    const auto fail = [error](const QString &why) -> std::optional<HistoryEntry> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QJsonValue timestamp = json.value(QLatin1String("timestamp"));
    const std::optional<QDateTime> when = timestamp.isString() ? parseExpiry(timestamp.toString()) : std::nullopt;
    if (!when)
        return fail(QStringLiteral("no readable timestamp"));
    const QJsonValue storeData = json.value(QLatin1String("storeData"));
    // Store::fromJson is strict, so a single store field of the wrong kind rejects the whole
    // entry.
    const std::optional<Store> store = storeData.isObject() ? Store::fromJson(storeData.toObject()) : std::nullopt;
    if (!store)
        return fail(QStringLiteral("no readable storeData"));
    const QJsonValue list = json.value(QLatin1String("inventoryList"));
    if (!list.isArray())
        return fail(QStringLiteral("no inventoryList"));
    const std::optional<qint64> count = NumberText::toWhole(json.value(QLatin1String("itemsCount")));
    // The kind is checked as well as the value, so a count sent as a text is refused even if
    // toWhole could read it.
    if (!json.value(QLatin1String("itemsCount")).isDouble() || !count)
        return fail(QStringLiteral("no itemsCount"));
    const QJsonValue transferIn = json.value(QLatin1String("isTransferIn"));
    if (!transferIn.isBool())
        return fail(QStringLiteral("no isTransferIn"));

    // The entry is filled only after every required key has passed, so a half-read one is never
    // returned. The transfer number and user name are optional and become empty texts.
    HistoryEntry entry;
    entry.inventoryTransferNo = textOr(json, "inventoryTransferNo");
    entry.storeData = *store;
    entry.inventoryList = list.toArray();
    entry.itemsCount = *count;
    entry.userName = textOr(json, "userName");
    entry.isTransferIn = transferIn.toBool();
    entry.timestamp = *when;
    return entry;
}

Money HistoryEntry::totalAmount() const
{
    Money total;
    for (const QJsonValue &value : inventoryList) {
        // A list element that is not an object reads as an empty one, so its price and quantities
        // are 0 and it adds nothing.
        const QJsonObject line = value.toObject();
        const QJsonValue pack = line.value(QLatin1String("pack"));
        // Without a pack text the divisor is 1, which prices each loose unit as a full pack.
        const double packNo = packNumber(pack.isString() ? pack.toString() : QStringLiteral("1"));
        const double price = line.value(QLatin1String("effectivePrice")).toDouble(0);
        total += lineAmount(price, line.value(QLatin1String("quantity")).toInteger(0),
                            line.value(QLatin1String("tablet")).toInteger(0), packNo);
    }
    return total;
}

} // namespace Transfer
