/*
 * Keeps the dependent fields of one editable batch row in step while the user types. Each handler
 * takes the newly typed text, reads the other values from the row and writes the results back as
 * text, which later handlers read in turn. The price, discount, date and supplier text handlers
 * don't store the typed text in its own field, so that is left to the caller. Numbers that can't
 * be read count as 0 in the price calculations. Supplier handlers keep the supplier ID tied to an
 * exact name match and clear it otherwise.
 */
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <optional>

namespace InventoryBySku {

namespace {

double number(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

// Blanks around the number are ignored; unreadable or empty text gives 0.
qint64 whole(const QString &text)
{
    return NumberText::toWhole(text.trimmed()).value_or(0);
}

QString twoDecimals(double x)
{
    return PriceCalculationFunctions::applyPrecisionOnStringDouble(x);
}

// Replaces only empty text; anything else, even if it is no number, is passed on unchanged.
QString orZero(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// The first supplier whose name equals the text exactly.
std::optional<QJsonObject> supplierNamed(const QList<QJsonObject> &suppliers, const QString &name)
{
    for (const QJsonObject &supplier : suppliers)
        if (NumberText::textOf(supplier.value(QLatin1String("entityName"))) == name)
            return supplier;
    return std::nullopt;
}

QString supplierIDOf(const QJsonObject &supplier)
{
    return NumberText::textOf(supplier.value(QLatin1String("supplierID")));
}

} // namespace

// The library function takes the purchase price first and the MRP second, the reverse of this
// method's parameters. Both are doubles, so a swap would compile unnoticed.
double InventoryBySkuIDRowHandlers::calculateMargin(const QString &mrpText, const QString &effectivePurchasePriceText)
{
    return PriceCalculationFunctions::calculateMarginFromMrpAndEffectivePurchasePrice(
        number(effectivePurchasePriceText), number(mrpText));
}

// Here too the order turns round: margin first, then MRP.
double InventoryBySkuIDRowHandlers::calculateEffectivePurchasePrice(const QString &mrpText, const QString &marginText)
{
    return PriceCalculationFunctions::calculateEffectivePurchasePriceFromMrpAndMargin(number(marginText),
                                                                                      number(mrpText));
}

// Holds the purchase price fixed and recomputes the margin and the sale prices from it and the
// stored discounts. The new MRP comes from the argument, since row.mrp may still hold the old one.
void InventoryBySkuIDRowHandlers::handleMRPChange(InventoryEditRowData &row, const QString &newMrpText)
{
    row.margin = twoDecimals(calculateMargin(newMrpText, row.effectivePurchasePrice));
    const QString regLD = orZero(row.regLD), regBD = orZero(row.regBD), preLD = orZero(row.preLD),
                  preBD = orZero(row.preBD);
    Logger::writeLog(QStringLiteral("MRP Change - regLD: ") + regLD + QStringLiteral(", regBD: ") + regBD
                     + QStringLiteral(", preLD: ") + preLD + QStringLiteral(", preBD: ") + preBD
                     + QStringLiteral(", pack: ") + row.pack);
    // The discounts go in as regular bulk, regular loose, premium bulk, premium loose. All are
    // strings, so the compiler won't catch a wrong order.
    const auto amounts = PriceCalculationFunctions::calculateAmount(
        orZero(row.effectivePurchasePrice), row.quantity, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("0"), newMrpText, regBD, regLD, preBD, preLD, row.pack);
    // A calculation without a result, or one lacking the key, gives 0, so the prices below are
    // overwritten with zero rather than left stale.
    const auto value = [&amounts](const char *key) {
        return amounts ? amounts->value(QString::fromLatin1(key), 0.0) : 0.0;
    };
    const double regBP = value("regBP"), preBP = value("preBP"), regLP = value("regLP"), preLP = value("preLP");
    Logger::writeLog(QStringLiteral("MRP Change Results - regBP: ") + NumberText::textOf(regBP)
                     + QStringLiteral(", preBP: ") + NumberText::textOf(preBP) + QStringLiteral(", regLP: ")
                     + NumberText::textOf(regLP) + QStringLiteral(", preLP: ") + NumberText::textOf(preLP));
    row.regBulkSPrice = twoDecimals(regBP);
    row.preBulkSPrice = twoDecimals(preBP);
    // A batch that isn't sold loose keeps the loose prices it had.
    if (row.sellLoose) {
        row.regLooseSPrice = twoDecimals(regLP);
        row.preLooseSPrice = twoDecimals(preLP);
    }
}

// The counterpart of the purchase price handler: each writes the other's field, and neither calls
// the other, so there is no loop between them here.
void InventoryBySkuIDRowHandlers::handleMarginChange(InventoryEditRowData &row, const QString &newMarginText)
{
    row.effectivePurchasePrice = twoDecimals(calculateEffectivePurchasePrice(row.mrp, newMarginText));
}

void InventoryBySkuIDRowHandlers::handleEffectivePurchasePriceChange(InventoryEditRowData &row,
                                                                     const QString &newPriceText)
{
    row.margin = twoDecimals(calculateMargin(row.mrp, newPriceText));
}

// The discount applies to row.mrp, so the row must already hold the current MRP.
void InventoryBySkuIDRowHandlers::handleRegularBulkDiscountChange(InventoryEditRowData &row,
                                                                  const QString &discountText)
{
    row.regBulkSPrice = twoDecimals(PriceCalculationFunctions::calculateSalePrice(number(discountText), number(row.mrp)));
}

void InventoryBySkuIDRowHandlers::handlePremiumBulkDiscountChange(InventoryEditRowData &row,
                                                                  const QString &discountText)
{
    row.preBulkSPrice = twoDecimals(PriceCalculationFunctions::calculateSalePrice(number(discountText), number(row.mrp)));
}

// The discounted price is worked out from the MRP and rounded first; the loose price is then
// derived from that rounded text, the pack and the sellLoose flag.
void InventoryBySkuIDRowHandlers::handleRegularLooseDiscountChange(InventoryEditRowData &row,
                                                                   const QString &discountText)
{
    const QString price = twoDecimals(PriceCalculationFunctions::calculateSalePrice(number(discountText), number(row.mrp)));
    row.regLooseSPrice = PriceCalculationFunctions::calculateLoosePrice(price, row.pack, row.sellLoose);
}

void InventoryBySkuIDRowHandlers::handlePremiumLooseDiscountChange(InventoryEditRowData &row,
                                                                   const QString &discountText)
{
    const QString price = twoDecimals(PriceCalculationFunctions::calculateSalePrice(number(discountText), number(row.mrp)));
    row.preLooseSPrice = PriceCalculationFunctions::calculateLoosePrice(price, row.pack, row.sellLoose);
}

// Turns loose units that fill whole packs into packs. With pack "10 TAB", 2 packs and 25 loose
// typed, 25 / 10 adds 2 packs and leaves 5, so the row ends at 4 packs and 5 loose. Exactly 10
// loose adds one pack and leaves 0.
void InventoryBySkuIDRowHandlers::handleLooseQuantityChange(InventoryEditRowData &row, const QString &newLooseText)
{
    const qint64 units = parsePack(row.pack);
    const qint64 loose = whole(newLooseText);
    const qint64 packs = whole(row.quantity);
    // Below one full pack nothing is written, not even the typed count. The test for units of 0 or
    // less also protects the division below.
    if (loose < units || units <= 0)
        return;
    const qint64 added = loose / units;
    const qint64 rest = loose % units;
    row.quantity = QString::number(packs + added);
    row.tablets = QString::number(rest);
    Logger::writeLog(QStringLiteral("Auto-adjusted: loose ") + QString::number(loose)
                     + QStringLiteral(" -> quantity increased by ") + QString::number(added)
                     + QStringLiteral(", loose set to ") + QString::number(rest));
}

// Reads the number before the first space: "10 TAB" gives 10 and "15" gives 15. Empty or
// unreadable text gives 1, which makes each loose unit count as a pack. A written 0 is returned as
// 0, so callers must check before dividing.
qint64 InventoryBySkuIDRowHandlers::parsePack(const QString &packText)
{
    if (packText.isEmpty())
        return 1;
    const qsizetype blank = packText.indexOf(QLatin1Char(' '));
    const QString head = blank < 0 ? packText : packText.left(blank);
    return NumberText::toWhole(head).value_or(1);
}

// An expiry of today counts as expired, the same rule as in validateRow. Empty or unreadable dates
// give false, so false doesn't prove that the date is valid.
bool InventoryBySkuIDRowHandlers::isDateExpired(const QString &dateText)
{
    if (dateText.isEmpty())
        return false;
    UniversalDateFormatOptions options;
    options.sourceLocation = QStringLiteral("inventory_expiry_check");
    const QString text = UniversalDateFormatter::format(dateText, QStringLiteral("yyyy-MM-dd"), options);
    if (text.isEmpty())
        return false;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date <= CalculationClock::today();
}

// Affects only the expiry date of new rows; a stored batch keeps its status until the user changes
// it.
void InventoryBySkuIDRowHandlers::handleDateEntry(const QString &value, const QString &fieldName,
                                                  InventoryEditRowData &row)
{
    if (fieldName != QLatin1String("expDate") || !row.isNewRow)
        return;
    // Clearing the date sets the status to 1 and an expired date sets it to 3. A future date
    // changes nothing here; validateRow later moves a new row from 3 back to 1.
    if (value.isEmpty())
        row.inventoryStatus = 1;
    else if (isDateExpired(value))
        row.inventoryStatus = 3;
}

void InventoryBySkuIDRowHandlers::handleSupplierTextChange(const QList<QJsonObject> &suppliers,
                                                           InventoryEditRowData &row, bool selectedFromList,
                                                           const QString &text)
{
    Logger::writeLog(QStringLiteral("Supplier text changed: \"") + text + QLatin1Char('"'));
    // Choosing from the list also changes the text. The selection handler sets the ID itself, so
    // that change must not look it up again.
    if (selectedFromList) {
        Logger::writeLog(QStringLiteral("Ignoring text change - supplier was selected from dropdown"));
        return;
    }
    if (text.isEmpty()) {
        row.supplierID.clear();
        Logger::writeLog(QStringLiteral("Cleared supplier ID (empty value)"));
        return;
    }
    // While a name is only partly typed there is usually no match, and the ID is cleared below so
    // the row can't keep the ID of the supplier named before.
    const std::optional<QJsonObject> match = supplierNamed(suppliers, text);
    if (match && !supplierIDOf(*match).isEmpty()) {
        row.supplierID = supplierIDOf(*match);
        Logger::writeLog(QStringLiteral("Auto-set supplier ID: ") + row.supplierID);
        return;
    }
    row.supplierID.clear();
    Logger::writeLog(QStringLiteral("Cleared supplier ID (no exact match)"));
}

void InventoryBySkuIDRowHandlers::handleSupplierSelection(const QList<QJsonObject> &suppliers,
                                                          InventoryEditRowData &row, const QString &supplierName,
                                                          const std::function<void(bool)> &setSelectedFromList,
                                                          QObject *context)
{
    Logger::writeLog(QStringLiteral("Supplier selected: ") + supplierName);
    // Raised before the row is changed, so text changes that follow from the selection are already
    // ignored.
    if (setSelectedFromList)
        setSelectedFromList(true);
    row.supplierName = supplierName;
    const std::optional<QJsonObject> match = supplierNamed(suppliers, supplierName);
    if (match && !supplierIDOf(*match).isEmpty()) {
        Logger::writeLog(QStringLiteral("Supplier found: ") + supplierIDOf(*match));
        row.supplierID = supplierIDOf(*match);
        Logger::writeLog(QStringLiteral("SupplierID set to: ") + row.supplierID);
    } else {
        Logger::writeLog(QStringLiteral("Supplier NOT found for: ") + supplierName);
        // Only the first five names are logged, to keep the line short with a long supplier list.
        QJsonArray names;
        for (qsizetype i = 0; i < suppliers.size() && i < 5; ++i)
            names.append(suppliers.at(i).value(QLatin1String("entityName")));
        Logger::writeLog(QStringLiteral("Available suppliers: ")
                         + QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
        row.supplierID.clear();
    }
    if (!setSelectedFromList)
        return;
    // The flag stays up for 100 ms so that late text changes are ignored as well. With a context,
    // Qt drops the timer if that object is destroyed first; without one the callback still runs,
    // so whatever it captured must live that long.
    if (context)
        QTimer::singleShot(100, context, [setSelectedFromList] { setSelectedFromList(false); });
    else
        QTimer::singleShot(100, [setSelectedFromList] { setSelectedFromList(false); });
}

} // namespace InventoryBySku
