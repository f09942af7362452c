/*
 * Turns the server's purchase history into the rows of the return popup and checks the quantities
 * typed into them. Each record is read by fromHistoryRecord, and one unreadable record empties the
 * whole list. The typed text stays in the row; the whole number, the limit check and the paid and
 * free parts are worked out from it on demand.
 */
#include "purchase/returns/models/systematic_return_popup_model.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/logging/logger.h"

#include <QJsonDocument>
#include <initializer_list>

namespace {

// The first key present and not null.
QJsonValue firstOf(const QJsonObject &record, std::initializer_list<const char *> keys)
{
    // The order of the keys is their priority, and null counts as missing: {"MRP": null, "mrp":
    // 12} gives 12.
    for (const char *key : keys) {
        const QJsonValue value = record.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// A missing value is 0; one that is not a number (or number text) cannot be read.
bool readNumber(const QJsonObject &record, std::initializer_list<const char *> keys, double &out)
{
    const QJsonValue value = firstOf(record, keys);
    if (value.isUndefined()) {
        out = 0;
        return true;
    }
    // On failure out keeps its old value, so the caller has to drop the row.
    const std::optional<double> number = NumberText::toDouble(value);
    if (!number)
        return false;
    out = *number;
    return true;
}

// A null value reaches textOf as Undefined, just as a missing one does.
QString readText(const QJsonObject &record, const char *key)
{
    return NumberText::textOf(firstOf(record, {key}));
}

} // namespace

std::optional<InventoryReturnOptionRow> InventoryReturnOptionRow::fromHistoryRecord(const QJsonObject &record)
{
    InventoryReturnOptionRow row;
    // Reading stops at the first number that fails. Where several keys are listed, the earlier one
    // wins.
    const bool readable = readNumber(record, {"totalAvailableQty", "sellableInventory"}, row.availableQuantity)
                          && readNumber(record, {"purchasedPrice", "i_pRate"}, row.pRate)
                          && readNumber(record, {"MRP", "mrp", "i_mrp"}, row.mrp)
                          && readNumber(record, {"purchasedQuantity"}, row.purchasedQuantity)
                          && readNumber(record, {"freeQuantity"}, row.freeQuantity)
                          && readNumber(record, {"purchaseDiscountPercent"}, row.purchaseDiscountPercent);
    if (!readable)
        return std::nullopt;
    row.invoiceNo = readText(record, "invoiceNo");
    row.batchNo = readText(record, "batchNo");
    row.expDate = readText(record, "expDate");
    row.purchaseDate = readText(record, "purchaseDate");
    // Only a JSON true counts; the number 1 gives false here.
    row.aux = record.value(QLatin1String("aux")).toBool(false);
    return row;
}

// Both parts are results of the entry at this moment, so call it again after the entry changes and
// before they are read.
void InventoryReturnOptionRow::updateFreePaidQuantity()
{
    // An entry that is no number is split as 0. The result is read as paid first, then free, and
    // value() gives 0 for a part that is not there.
    const QList<double> split = PriceCalculationFunctions::calculateFreePaidQuantityRatio(
        NumberText::toDouble(returnQuantityInput).value_or(0), purchasedQuantity, freeQuantity);
    paidReturnQuantity = split.value(0);
    freeReturnQuantity = split.value(1);
}

std::optional<qint64> InventoryReturnOptionRow::enteredQuantity() const
{
    return NumberText::toWhole(returnQuantityInput);
}

bool InventoryReturnOptionRow::exceedsAvailable() const
{
    // With 10 available, "10" passes and "11" exceeds. Text that gives no whole number does not
    // exceed.
    const std::optional<qint64> entered = enteredQuantity();
    return entered && double(*entered) > availableQuantity;
}

QString InventoryReturnOptionRow::validationMessage() const
{
    // The empty check comes first so that an untouched field gets its own message.
    if (returnQuantityInput.isEmpty())
        return kEmpty;
    if (exceedsAvailable())
        return kAboveInventory;
    return {};
}

bool SystematicReturnPopupModel::initModelFromPurchaseHistory(const QJsonArray &history)
{
    Logger::writeLog(QStringLiteral("Initializing model from purchase history"));
    // Old rows go first, so a second call replaces the list and does not add to it.
    optionRows.clear();
    optionRows.reserve(history.size());
    for (const QJsonValue &value : history) {
        const QJsonObject record = value.toObject();
        Logger::writeLog(QStringLiteral("Processing following purchase history for systematic purchase return creation : ")
                         + QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
        // The type is checked because toObject() turns a non-object into an empty object, which
        // would read as a purchase with every number 0.
        std::optional<InventoryReturnOptionRow> row =
            value.isObject() ? InventoryReturnOptionRow::fromHistoryRecord(record) : std::nullopt;
        if (!row) {
            Logger::writeLog(QStringLiteral("Purchase history record could not be read; no systematic return offered"));
            optionRows.clear();
            return false;
        }
        optionRows.append(std::move(*row));
    }
    Logger::writeLog(QStringLiteral("Initialized ") + QString::number(optionRows.size())
                     + QStringLiteral(" inventory return rows from purchase history"));
    return true;
}

void SystematicReturnPopupModel::fillEmptyEntries()
{
    // A "0" passes the empty check, and on submission it adds no grid row.
    for (InventoryReturnOptionRow &row : optionRows)
        if (row.returnQuantityInput.isEmpty())
            row.returnQuantityInput = QStringLiteral("0");
}

// The first row with a message decides. An empty list is valid.
bool SystematicReturnPopupModel::isValid(const QList<InventoryReturnOptionRow> &rows)
{
    for (const InventoryReturnOptionRow &row : rows)
        if (!row.validationMessage().isEmpty())
            return false;
    return true;
}
