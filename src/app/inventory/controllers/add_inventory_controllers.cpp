/*
 * Holds the rules of the add-inventory page: it folds loose units into packs, derives a row's
 * status choices from its expiry, and checks the page before it is submitted. Rows are edited in
 * place as text, and numbers are read from that text when needed. The page's totals are stored
 * values, so they must be refreshed after a quantity changes and before validation, which relies
 * on them.
 */
#include "inventory/controllers/add_inventory_controllers.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/money.h"
#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/models/inventory_status.h"
#include "inventory/add/models/add_inventory_model.h"

#include <cmath>

using InventoryAdd::AddInventoryModel;
using InventoryAdd::InventoryRowData;

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Text that does not read as a whole number counts as 0, so sums go on without an error.
qint64 wholeOr0(const QString &text)
{
    return NumberText::toWhole(text.trimmed()).value_or(0);
}

// Rows are numbered from 1 for the user: index 0 gives " (1)".
QString rowNumber(int index)
{
    return QStringLiteral(" (") + QString::number(index + 1) + QLatin1Char(')');
}

} // namespace

AddInventoryControllers::AddInventoryControllers()
{
    // Inverts the code-to-text table; if two codes shared a text, the one visited last would be
    // kept.
    for (auto it = InventoryStatus::statusCodeToText.cbegin(); it != InventoryStatus::statusCodeToText.cend(); ++it)
        m_statusTextToCode.insert(it.value(), it.key());
}

void AddInventoryControllers::calculatePrices(Row &row)
{
    row.calculatePrices();
}

void AddInventoryControllers::calculateMargin(Row &row)
{
    row.calculateMargin();
}

void AddInventoryControllers::calculateEffp(Row &row)
{
    row.calculateEffp();
}

void AddInventoryControllers::calculateTotalInventory(Page &page)
{
    const auto [bulk, loose] = page.quantityTotals(&wholeOr0);
    page.totalQuantityBulk = bulk;
    page.totalQuantityLoose = loose;
}

// A result of 0 means that the pack cannot be used for folding, and handleLooseQuantityChange()
// then leaves the row as it is.
qint64 AddInventoryControllers::parsePack(const QString &pack)
{
    if (pack.trimmed().isEmpty())
        return 0;
    const std::optional<double> units = PackSize::unitsOf(pack);
    // Loose units fold into packs only by a whole count of units.
    if (!units || *units < 1 || std::floor(*units) != *units)
        return 0;
    return PackSize::stockUnits(pack).value_or(0);
}

// Returns true only when it has rewritten the row's quantities. With a pack of 10, 3 packs present
// and 25 entered, the row becomes 5 packs and 5 loose; an entry of 9 changes nothing.
bool AddInventoryControllers::handleLooseQuantityChange(Page &page, const QString &text, Row &row)
{
    if (text.trimmed().isEmpty())
        return false;
    const qint64 entered = wholeOr0(text);
    const qint64 packSize = parsePack(row.pack);
    // Also keeps zero out of the division below.
    if (packSize <= 0 || entered < packSize)
        return false;
    const qint64 packs = entered / packSize;
    const qint64 rest = entered % packSize;
    // The new packs are added to those present, so a second call with the same text would add them
    // again.
    const qint64 quantity = wholeOr0(row.quantityBulk) + packs;
    row.quantityBulk = QString::number(quantity);
    row.quantityLoose = QString::number(rest);
    calculateTotalInventory(page);
    Logger::writeLog(kInventoryTag + QStringLiteral(" Auto-adjusted: Pack=") + QString::number(packSize)
                     + QStringLiteral(", Entered=") + QString::number(entered) + QStringLiteral(", New Quantity=")
                     + QString::number(quantity) + QStringLiteral(", Remaining Loose=") + QString::number(rest));
    return true;
}

std::optional<QDate> AddInventoryControllers::parseDateStringToDateTime(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The text is first brought to one ISO form and then parsed, so a result that is not a real
    // date ends as no value.
    const QString iso = UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"),
                                                       {.sourceLocation = QStringLiteral("parseDateStringToDateTime")});
    Logger::writeLog(kInventoryTag + QStringLiteral(" date parsed : ") + text
                     + QStringLiteral(" and given by univeral method: ") + iso);
    const QDate date = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool AddInventoryControllers::isBeforeNow(const QDate &date)
{
    // Compares the start of the day with the present moment, so today already counts as past: at
    // 09:00 on 10 May, an expiry of 10 May is before now.
    return date.startOfDay() < CalculationClock::now();
}

void AddInventoryControllers::onChangeExpiry(const QString &text, Row &row)
{
    const std::optional<QDate> date = parseDateStringToDateTime(text.trimmed());
    // Unreadable or blank text leaves the status and its choices as they were, for instance while
    // a date is half typed.
    if (!date)
        return;
    if (isBeforeNow(*date)) {
        // A past date leaves "Expired" as the sole choice.
        row.statusOptions = QStringList{QStringLiteral("Expired")};
        row.status = QStringLiteral("Expired");
        return;
    }
    QStringList options = InventoryStatus::INVENTORY_STATUS_LIST;
    // Removed from a copy, so the shared status list stays whole. The status then returns to
    // "Sellable", replacing whatever was chosen before.
    options.removeAll(QStringLiteral("Expired"));
    row.statusOptions = options;
    row.status = QStringLiteral("Sellable");
}

QString AddInventoryControllers::getStatusText(int code)
{
    return InventoryRowData::statusText(code);
}

void AddInventoryControllers::onSelectParentAuxBox(Page &page, bool value)
{
    page.setAuxOfFilledRows(value);
}

// Stops at the first problem, so addError is called at most once per run. It also edits the page:
// blank discounts become "0", and rows already passed keep that even if a later row fails.
bool AddInventoryControllers::validationBeforeInventoryFunction(Page &page,
                                                                const std::function<void(const QString &)> &addError)
{
    for (int i = 0; i < page.rowCount(); ++i) {
        InventoryRowData &row = *page.row(i);
        if (row.skuID.isEmpty()) {
            // A name without a SKU ID means the item was typed but not picked; a row with neither
            // is skipped as empty.
            if (!row.itemName.trimmed().isEmpty()) {
                addError(QStringLiteral("Do manual search in Row") + rowNumber(i));
                return false;
            }
            continue;
        }
        const std::optional<qint64> packs = NumberText::toWhole(row.quantityBulk.trimmed());
        const std::optional<qint64> loose = NumberText::toWhole(row.quantityLoose.trimmed());
        if (packs == 0 && loose == 0) {
            addError(QStringLiteral("Please enter some quantity") + rowNumber(i));
            return false;
        }
        const QString expiry = row.expiry.trimmed();
        const std::optional<QDate> date = parseDateStringToDateTime(expiry);
        const bool expired = row.status == QLatin1String("Expired");
        Logger::writeLog(expired ? QStringLiteral("INVENTORY  |  Checking expiry for expired status")
                                 : QStringLiteral("INVENTORY  |  Checking expiry for non-expired status"));
        // A blank expiry is accepted with either status.
        if (!expiry.isEmpty()) {
            if (!date) {
                addError(QStringLiteral("Please select valid expiry date") + rowNumber(i));
                return false;
            }
            // An expired row may carry today's date, since its start of day is not later than now;
            // tomorrow's is refused. A row with another status needs tomorrow or later.
            if (expired && date->startOfDay() > CalculationClock::now()) {
                addError(QStringLiteral("Expiry date should be less than current date") + rowNumber(i));
                return false;
            }
            if (!expired && isBeforeNow(*date)) {
                addError(QStringLiteral("Expiry date should be greater than current date") + rowNumber(i));
                return false;
            }
        }
        for (QString *discount :
             {&row.regLooseDiscount, &row.regBulkDiscount, &row.preLooseDiscount, &row.preBulkDiscount})
            if (discount->isEmpty())
                *discount = QStringLiteral("0");
        // A typed supplier name needs an ID behind it, while leaving the supplier blank is
        // allowed.
        if (!row.selectedSupplier.entityName.trimmed().isEmpty() && row.selectedSupplier.supplierID.trimmed().isEmpty()) {
            addError(QStringLiteral("Invalid supplier selection."));
            return false;
        }
        // Equal prices pass: 100 against an mrp of 100 is accepted.
        if (Decimal::read(row.effectivePurchasePrice.trimmed()) > Decimal::read(row.mrp.trimmed())) {
            addError(QStringLiteral("Eff.P should be less than mrp") + rowNumber(i));
            return false;
        }
    }
    // Uses the stored totals without recounting, so calculateTotalInventory() must have run since
    // the last quantity change. It also stops a page whose rows were all skipped as empty, when
    // its totals are zero.
    if (page.totalQuantityBulk == 0 && page.totalQuantityLoose == 0) {
        addError(QStringLiteral("Please Enter at least some inventory to submit."));
        return false;
    }
    return true;
}
