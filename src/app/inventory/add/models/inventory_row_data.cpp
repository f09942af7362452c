/*
 * Turns stored or imported row maps into grid rows and keeps a row's dependent texts and prices in
 * step. Reading a map copies its texts, rewrites its dates and ends in calculatePrices(), which
 * derives the margin, then the effective price, then the four selling prices. The cells stay texts
 * throughout; numbers exist only while a calculation runs. Editing the item text separates the row
 * from its SKU without touching the batch, quantities or prices.
 */
#include "inventory/add/models/inventory_row_data.h"

#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/logging/logger.h"
#include "core/utils/value_parsing.h"

namespace InventoryAdd {

namespace {

// A price or percentage worked out as a double, written with two decimals.
QString twoDecimals(double value)
{
    return Decimal::fromDouble(value).value_or(Decimal()).toText(2);
}

// Text that does not read as a number counts as 0, so an unreadable MRP is treated like a missing
// one in calculateEffp().
double numberOf(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

} // namespace

InventoryRowData InventoryRowData::fromJson(const QJsonObject &map, DateMemo *dates)
{
    const auto text = [&map](const char *key, const QString &fallback = {}) {
        const QJsonValue value = map.value(QLatin1String(key));
        // The fallback stands in only for a key that is absent. A key present with null or an
        // empty text goes through textOf() and does not become "0".
        return value.isUndefined() ? fallback : NumberText::textOf(value);
    };
    Logger::writeLog(QStringLiteral("Adding data into model for skuName- ") + text("skuName"));

    InventoryRowData row;
    if (dates) {
        // The caller's memo lives on after this row, so the next rows of the batch reuse its
        // rewritten dates; the other branch has a memo for this row alone.
        row.expiry = dates->expiry.rewritten(text("expDate"));
        row.purchaseDate = dates->purchaseDate.rewritten(text("purchaseDate"));
        row.mfgDate = dates->mfgDate.rewritten(text("mfgDate"));
    } else {
        DateMemo once;
        row.expiry = once.expiry.rewritten(text("expDate"));
        row.purchaseDate = once.purchaseDate.rewritten(text("purchaseDate"));
        row.mfgDate = once.mfgDate.rewritten(text("mfgDate"));
    }
    row.itemName = text("skuName");
    row.batch = text("batch");
    row.pack = text("pack");
    row.skuID = text("skuID");
    row.quantityLoose = text("tablets");
    row.quantityBulk = text("quantity");
    row.effectivePurchasePrice = text("effectivePurchasePrice");
    row.margin = text("margin");
    row.mrp = text("mrp");
    row.packagingType = text("packagingType");
    // A missing or unreadable code becomes -1, which statusText() answers with "Sellable".
    row.status = statusText(NumberText::toWhole(map.value(QLatin1String("inventoryStatus"))).value_or(-1));
    const QString zero = QStringLiteral("0");
    row.regLooseDiscount = text("regLD", zero);
    row.regBulkDiscount = text("regBD", zero);
    row.preLooseDiscount = text("preLD", zero);
    row.preBulkDiscount = text("preBD", zero);
    row.regLoosePrice = Money::read(text("regLSP", zero));
    row.regBulkPrice = Money::read(text("regBSP", zero));
    row.preLoosePrice = Money::read(text("preLSP", zero));
    row.preBulkPrice = Money::read(text("preBSP", zero));
    row.supplier = text("supplierName");
    const QJsonValue supplier = map.value(QLatin1String("selectedSupplier"));
    if (supplier.isObject())
        row.selectedSupplier = InventorySupplierSearchModel::setSupplierSearchDataToModel(supplier.toObject());
    // Read after the nested supplier so that a non-empty top-level ID wins over the one inside
    // "selectedSupplier"; an empty one leaves the nested ID in place.
    const QString supplierID = text("supplierID");
    if (!supplierID.isEmpty())
        row.selectedSupplier.supplierID = supplierID;
    row.billProduct = text("bill_product");
    row.sellLoose = parseBool(map.value(QLatin1String("sellLoose")));
    row.isAux = map.value(QLatin1String("aux")).toBool(false);
    // Has to come after the MRP, pack, discounts and effective price are set, since it reads them
    // all. The selling prices read from the map above remain only where no new price can be worked
    // out.
    row.calculatePrices();
    return row;
}

QString InventoryRowData::statusText(qint64 code)
{
    // Checked before the narrowing to int: 4294967297 would otherwise wrap to 1 and could pick up
    // the status of code 1.
    if (code < 0 || code > INT_MAX)
        return QStringLiteral("Sellable");
    return InventoryStatus::statusCodeToText.value(int(code), QStringLiteral("Sellable"));
}

void InventoryRowData::clearRowErasingSkuName()
{
    packagingType.clear();
    pack.clear();
    skuID.clear();
    sellLoose = false;
}

void InventoryRowData::onItemTextEdited(const QString &text)
{
    // Setting the text the row already has is no edit, so the SKU survives it.
    if (text == itemName)
        return;
    itemName = text;
    if (!skuID.isEmpty()) {
        clearRowErasingSkuName();
        selectedItem = InventoryItemSearchModel();
    }
}

void InventoryRowData::calculateMargin()
{
    // An empty price reads as 0 and is still worked through; only a negative one leaves the margin
    // as it was.
    const double price = numberOf(effectivePurchasePrice.trimmed());
    if (price < 0)
        return;
    margin = twoDecimals(
        PriceCalculationFunctions::calculateMarginFromMrpAndEffectivePurchasePrice(price, numberOf(mrp)));
}

void InventoryRowData::calculateEffp()
{
    const double mrpValue = numberOf(mrp);
    // Without an MRP there is nothing to work the price out from: a typed price stays.
    if (mrpValue == 0)
        return;
    const double marginValue = numberOf(margin.trimmed());
    if (marginValue < 0)
        return;
    effectivePurchasePrice = twoDecimals(
        PriceCalculationFunctions::calculateEffectivePurchasePriceFromMrpAndMargin(marginValue, mrpValue));
}

// The order matters: the effective price is worked back from the margin just rounded to two
// decimals, so the typed price may be rewritten. A negative price leaves the margin alone and is
// then itself replaced from that margin, provided the MRP is not 0 and the margin is not negative.
void InventoryRowData::calculatePrices()
{
    calculateMargin();
    calculateEffp();
    const Decimal mrpValue = Decimal::read(mrp);
    const std::optional<Decimal> units = Decimal::fromDouble(PackSize::reading(pack).value);
    const auto packPrice = [&mrpValue](const QString &discount) {
        return Money::salePrice(mrpValue, Decimal::read(discount));
    };
    // The price of one unit is the discounted pack price divided by the units in the pack: 100 for
    // a pack of 10 gives 10. Without a pack price or a unit count there is no loose price.
    const auto loosePrice = [&](const QString &discount) -> std::optional<Money> {
        const std::optional<Money> price = packPrice(discount);
        return price && units ? price->dividedBy(*units) : std::nullopt;
    };
    const struct {
        Money InventoryRowData::*price;
        std::optional<Money> value;
    } prices[] = {{&InventoryRowData::regBulkPrice, packPrice(regBulkDiscount)},
                  {&InventoryRowData::regLoosePrice, loosePrice(regLooseDiscount)},
                  {&InventoryRowData::preLoosePrice, loosePrice(preLooseDiscount)},
                  {&InventoryRowData::preBulkPrice, packPrice(preBulkDiscount)}};
    // Prices are stored in the table's order, up to the first that has no value. If the regular
    // loose price is missing, the regular bulk price is already new while the other three keep
    // their former values.
    for (const auto &entry : prices) {
        if (!entry.value) {
            Logger::writeLog(QStringLiteral("Error in calculatePrices: a price of MRP ") + mrp
                             + QStringLiteral(" is too large to work out"));
            return;
        }
        this->*entry.price = *entry.value;
    }
}

} // namespace InventoryAdd
