/*
 * Holds the editable batch rows of one SKU: it loads the SKU details, the stock and the suppliers,
 * then filters, ticks and totals the rows and notifies its listeners. m_inventoryRows is the shown
 * list and m_unfilteredRows the one the supplier filter starts from; both hold pointers to the
 * same row objects, so a change made through one is seen through the other. The coroutines copy
 * m_alive before they wait and test it before touching members again. m_loadTag numbers the stock
 * requests so that a late reply cannot overwrite a newer one.
 */
#include "inventory/by_sku/controllers/inventory_controller.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/by_sku/models/inventory_by_sku_id_row_handlers.h"
#include "inventory/services/inventory_services.h"

#include <QDate>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <exception>
#include <utility>

namespace InventoryBySku {

namespace {

const QString kTag = QStringLiteral("INVENTORY  | ");

void log(const QString &line)
{
    Logger::writeLog(kTag + line);
}

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// A whole count of a text; 0 when it is not one.
qint64 wholeOf(const QString &text)
{
    return NumberText::toWhole(text.trimmed()).value_or(0);
}

// The position of a text in the list is its status code: 0 is Banned, 3 is Expired, 5 is Being
// Returned. Inserting or reordering a text would shift the codes after it, and
// getNewRowStatusesWithExpired also picks entries by that position.
const QList<QJsonObject> &statusEntries()
{
    static const QList<QJsonObject> entries = [] {
        const QStringList texts{QStringLiteral("Banned"), QStringLiteral("Sellable"), QStringLiteral("Hold"),
                                QStringLiteral("Expired"), QStringLiteral("Lost"), QStringLiteral("Being Returned"),
                                QStringLiteral("Returned"), QStringLiteral("Deleted"), QStringLiteral("Written Off"),
                                QStringLiteral("Transferred")};
        QList<QJsonObject> list;
        for (int code = 0; code < texts.size(); ++code)
            list.append(QJsonObject{{QStringLiteral("status"), code}, {QStringLiteral("text"), texts.at(code)}});
        return list;
    }();
    return entries;
}

QString recordText(const QJsonObject &record)
{
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// These codes must stay equal to the positions of their texts in statusEntries().
constexpr int kExpired = 3;
constexpr int kBeingReturned = 5;
constexpr int kDeleted = 7;

} // namespace

InventoryController::InventoryController(QWidget *context, InventoryItem inventoryItem, QString medicineName,
                                         ChangedCallback onInventoryChanged, bool showAllInventory, QString skuID,
                                         QObject *parent)
    : ChangeNotifier(parent), m_context(context), m_skuID(std::move(skuID)), m_medicineName(std::move(medicineName)),
      m_onInventoryChanged(std::move(onInventoryChanged)), m_inventoryItems(std::move(inventoryItem)),
      m_isAllInventory(showAllInventory)
{
    // Raised before the load starts; fetchInitialData lowers it again as its last step.
    setLoading(true);
    fireAndForget(fetchInitialData(), QStringLiteral("loading the batches of a SKU"));
    // The rows of the summary the opener passed are there before the first reply.
    initialFiltering();
}

// A coroutine still waiting holds its own copy of this shared flag. When it resumes it reads false
// and returns without using the destroyed object.
InventoryController::~InventoryController()
{
    *m_alive = false;
}

// Banned, Sellable, Hold and Being Returned are shown; Expired, Lost and the other finished states
// are not. initialFiltering makes the same choice on the status text, so the two have to change
// together.
bool InventoryController::isShownStatus(int status)
{
    return status == 0 || status == 1 || status == 2 || status == kBeingReturned;
}

// The match is exact and case-sensitive, so an empty or differently written category is not
// exempt.
bool InventoryController::isExpiryExempt(const QString &category)
{
    return category == QLatin1String("Devices & Instruments") || category == QLatin1String("Surgical")
           || category == QLatin1String("Orthocare");
}

// Notifies even when the value stays the same, so a call also serves as a redraw request.
void InventoryController::setLoading(bool value)
{
    m_isLoading = value;
    notifyListeners();
}

QCoro::Task<void> InventoryController::fetchInitialData()
{
    // The copy lives in the coroutine's frame and so outlives the controller. Reading m_alive
    // itself after a wait would already touch a destroyed object.
    const std::shared_ptr<bool> alive = m_alive;
    // The order matters. The details come first because prepareLoadedRow copies m_sellLoose into
    // the rows, and the suggestions and totals come last because they read those rows. A step that
    // fails logs its error and the following steps still run.
    co_await fetchSkuDetails();
    if (!*alive)
        co_return;
    co_await fetchInventoryBySkuID();
    if (!*alive)
        co_return;
    co_await getAllSupplierList();
    if (!*alive)
        co_return;
    createSupplierFilterSuggestions();
    calculateTotalValues();
    setLoading(false);
}

QCoro::Task<void> InventoryController::fetchSkuDetails()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const std::optional<QJsonValue> details = co_await InventoryServices::getSkuDetailsBySkuId(m_context, m_skuID);
        if (!*alive)
            co_return;
        // Without details the user is warned and m_sellLoose, m_pack and m_category keep their
        // earlier values.
        if (!details) {
            showWarningFlashBar(m_context, QStringLiteral("The Selected Item is not present in your Products"));
            co_return;
        }
        const QJsonObject sku = details->toObject();
        const QJsonValue loose = sku.value(QLatin1String("sellLoose"));
        // The flag may arrive as a boolean, a text or a number. "TRUE", "1" and 1 count as true;
        // "yes", 0, null and a missing key count as false.
        m_sellLoose = loose.isBool() ? loose.toBool()
                      : loose.isString()
                          ? (loose.toString().toLower() == QLatin1String("true") || loose.toString() == QLatin1String("1"))
                          : (loose.isDouble() && loose.toDouble() != 0);
        m_pack = NumberText::textOf(sku.value(QLatin1String("pack")));
        m_category = NumberText::textOf(sku.value(QLatin1String("category")));
        log(QStringLiteral("SKU ") + m_skuID + QStringLiteral(" details fetched - sellLoose: ")
            + (m_sellLoose ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", pack: ") + m_pack
            + QStringLiteral(", category: ") + m_category);
        notifyListeners();
    } catch (const std::exception &error) {
        log(QStringLiteral("Error fetching SKU details: ") + what(error));
    }
}

void InventoryController::setItemsFromEntry(const QJsonObject &entry)
{
    // A fresh item replaces the old one whole, so nothing of the previous summary survives. An
    // entry without inventoryDetails gives an empty list of batches.
    InventoryItem item;
    item.inventoryDetails = entry.value(QLatin1String("inventoryDetails")).toArray();
    item.totalQuantity = NumberText::textOf(entry.value(QLatin1String("total_quantity")));
    item.totalTablets = NumberText::textOf(entry.value(QLatin1String("total_tablets")));
    m_inventoryItems = item;
}

QCoro::Task<bool> InventoryController::fetchInventoryBySkuID()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Takes a number for this request. If this load gets 4 and a toggle then raises the counter to
    // 5, the reply to 4 no longer matches and is dropped.
    const quint64 tag = ++m_loadTag;
    try {
        const QJsonObject reply =
            co_await InventoryServices::getInventoryByskuIDList(QStringList(m_skuID), m_context, m_isAllInventory);
        // The alive flag is tested first because m_loadTag is a member and may only be read while
        // the controller exists.
        if (!*alive || tag != m_loadTag)
            co_return false;
        // The reply is keyed by SKU ID. Without an object for this SKU the present rows stay, and
        // the result is false; true means the rows were rebuilt.
        const QJsonValue entry = reply.value(m_skuID);
        if (!entry.isObject())
            co_return false;
        setItemsFromEntry(entry.toObject());
        initialFiltering();
        co_return true;
    } catch (const std::exception &error) {
        if (*alive)
            log(QStringLiteral("Error fetching inventory during init: ") + what(error));
    }
    co_return false;
}

void InventoryController::prepareLoadedRow(InventoryEditRowData &row) const
{
    row.saved = true;
    row.isNewRow = false;
    // The original values are a snapshot of the row as loaded, taken before any edit. The
    // quantities are turned into numbers here, and a text that is no whole count becomes 0.
    row.originalInventoryStatus = row.inventoryStatus;
    row.originalQuantity = wholeOf(row.quantity);
    row.originalTablets = wholeOf(row.tablets);
    // A cell whose value is missing starts with its editor open. A supplier counts as present only
    // with both its name and its ID.
    row.purchaseDateEditorVisibility = row.purchaseDate.isEmpty();
    row.supplierEditorVisibility = row.supplierName.isEmpty() || row.supplierID.isEmpty();
    row.editorVisibility = false;
    row.checkBox = false;
    row.sellLoose = m_sellLoose;
    // The margin is worked out from the MRP and the effective purchase price only when it is empty
    // or exactly "0"; another loaded margin is kept as it came.
    if (row.margin.isEmpty() || row.margin == QLatin1String("0"))
        row.margin = PriceCalculationFunctions::applyPrecisionOnStringDouble(
            InventoryBySkuIDRowHandlers::calculateMargin(row.mrp, row.effectivePurchasePrice));
    // The loose units of a SKU that does not sell loose are kept as loaded: shown, not
    // editable, and sent back unchanged, so no save wipes loose stock.
}

// Rebuilds both lists from m_inventoryItems and does not notify, so callers have to do so once
// their other steps are done.
void InventoryController::initialFiltering()
{
    m_inventoryRows.clear();
    m_unfilteredRows.clear();
    for (const QJsonValue &value : m_inventoryItems.inventoryDetails) {
        const QJsonObject record = value.toObject();
        // A batch is left out only when both counts are zero: one with quantity 0 and 5 tablets
        // still holds stock and stays.
        if (NumberText::textOf(record.value(QLatin1String("quantity"))) == QLatin1String("0")
            && NumberText::textOf(record.value(QLatin1String("tablets"))) == QLatin1String("0"))
            continue;
        const QString status = NumberText::textOf(record.value(QLatin1String("inventoryStatus")));
        if (status != QLatin1String("0") && status != QLatin1String("1") && status != QLatin1String("2")
            && status != QLatin1String("5"))
            continue;
        auto row = std::make_shared<InventoryEditRowData>(InventoryEditRowData::fromJson(record));
        prepareLoadedRow(*row);
        m_inventoryRows.append(row);
    }
    // The lists are separate from here on but share their rows: clearing or refilling the shown
    // one leaves the other intact.
    m_unfilteredRows = m_inventoryRows;
}

QCoro::Task<void> InventoryController::getAllSupplierList()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const auto &hook = InventoryServices::purchaseHooks().getSuppliersService;
        // The exceptions thrown in this block end in the catch below. A missing service, no reply
        // or a reply that is no list is therefore logged, and m_allSuppliers keeps what it had.
        if (!hook)
            throw std::runtime_error("no supplier service is set");
        const std::optional<QJsonValue> reply = co_await hook(m_context);
        if (!*alive)
            co_return;
        if (!reply || !reply->isArray())
            throw std::runtime_error("the supplier reply is not a list");
        QList<QJsonObject> suppliers;
        for (const QJsonValue &value : reply->toArray())
            suppliers.append(value.toObject());
        m_allSuppliers = suppliers;
        log(QStringLiteral("All suppliers fetched count: ") + QString::number(suppliers.size()));
        if (!suppliers.isEmpty())
            log(QStringLiteral("Sample supplier data: ") + recordText(suppliers.at(0)));
        if (suppliers.size() > 1)
            log(QStringLiteral("Second supplier: ") + recordText(suppliers.at(1)));
        notifyListeners();
    } catch (const std::exception &error) {
        if (*alive)
            log(QStringLiteral("Error fetching suppliers: ") + what(error));
    }
}

QCoro::Task<void> InventoryController::fetchAllInventoryDetailsToggle()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_isAllInventory = !m_isAllInventory;
    setLoading(true);
    const quint64 tag = ++m_loadTag;
    try {
        const QJsonObject reply =
            co_await InventoryServices::getInventoryByskuIDList(QStringList(m_skuID), m_context, m_isAllInventory);
        if (!*alive)
            co_return;
        // Only the reply to the newest request may replace the rows; an older one skips this
        // block.
        if (tag == m_loadTag) {
            QList<RowPtr> newRows;
            for (const RowPtr &row : std::as_const(m_inventoryRows))
                if (row->isNewRow)
                    newRows.append(row);
            setItemsFromEntry(reply.value(m_skuID).toObject());
            m_inventoryRows.clear();
            for (const QJsonValue &value : std::as_const(m_inventoryItems.inventoryDetails))
                m_inventoryRows.append(
                    std::make_shared<InventoryEditRowData>(InventoryEditRowData::fromJson(value.toObject())));
            m_unfilteredRows.clear();
            for (const RowPtr &row : std::as_const(m_inventoryRows)) {
                const std::optional<qint64> q = NumberText::toWhole(row->quantity.trimmed());
                const std::optional<qint64> l = NumberText::toWhole(row->tablets.trimmed());
                // Stock counts as empty only when both texts read as the whole number 0. With 0
                // and 5 the row holds stock, and a text that cannot be read counts as stock too,
                // so a doubtful row is shown instead of hidden.
                const bool holdsStock = !(q && *q == 0) || !(l && *l == 0);
                // With all inventory on, each loaded row passes, whatever its stock and status.
                if (m_isAllInventory || (holdsStock && isShownStatus(row->inventoryStatus)))
                    m_unfilteredRows.append(row);
            }
            for (const RowPtr &row : std::as_const(m_inventoryRows))
                prepareLoadedRow(*row);
            // New rows join after the preparing loop, because prepareLoadedRow would mark them as
            // saved and no longer new.
            m_inventoryRows.append(newRows);
            m_unfilteredRows.append(newRows);
            // Until here m_inventoryRows holds each loaded record. The reset copies the narrowed
            // m_unfilteredRows over it, so it has to run before the suggestions and totals, which
            // read the shown list.
            resetFilterBySupplier();
            createSupplierFilterSuggestions();
            calculateTotalValues();
        }
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        log(QStringLiteral("Error fetching all inventory details: ") + what(error));
    }
    // Reached after a logged error as well, so a failed request does not leave the view loading.
    setLoading(false);
}

QCoro::Task<void> InventoryController::refreshData()
{
    const std::shared_ptr<bool> alive = m_alive;
    setLoading(true);
    // The old state is emptied before the requests go out. m_lastSupplierFilter may keep its name,
    // since it is read only while the filter flag is set.
    m_inventoryRows.clear();
    m_unfilteredRows.clear();
    m_allSuppliers.clear();
    m_supplierFilterSuggestions.clear();
    m_validationErrors.clear();
    m_isSupplierFilterActive = false;
    try {
        // On the normal path fetchInitialData lowers the loading flag itself; the catch does so
        // only when an exception gets out of it.
        co_await fetchInitialData();
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        log(QStringLiteral("Error refreshing data: ") + what(error));
        setLoading(false);
    }
}

// Names are told apart exactly but sorted without regard to case. "beta", "Alpha", "alpha" becomes
// "Alpha", "alpha", "beta": both spellings stay, and the stable sort keeps them in row order.
void InventoryController::createSupplierFilterSuggestions()
{
    QStringList names;
    QSet<QString> seen;
    for (const RowPtr &row : std::as_const(m_inventoryRows))
        if (!row->supplierName.isEmpty() && !seen.contains(row->supplierName)) {
            seen.insert(row->supplierName);
            names.append(row->supplierName);
        }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    m_supplierFilterSuggestions = names;
}

void InventoryController::filterBySupplier(const QString &name)
{
    if (name.isEmpty()) {
        m_inventoryRows = m_unfilteredRows;
        m_isSupplierFilterActive = false;
    } else {
        // The search starts from m_unfilteredRows, so a second supplier replaces the first instead
        // of narrowing it. The name has to match exactly, including case.
        m_inventoryRows.clear();
        for (const RowPtr &row : std::as_const(m_unfilteredRows))
            if (row->supplierName == name)
                m_inventoryRows.append(row);
        m_isSupplierFilterActive = true;
        m_lastSupplierFilter = name;
    }
    notifyListeners();
}

void InventoryController::resetFilterBySupplier()
{
    filterBySupplier(QString());
}

void InventoryController::filterByBatchNo(const QString &text)
{
    if (text.isEmpty()) {
        // The supplier chosen stays in effect even when the batch text left no row to
        // name it.
        filterBySupplier(m_isSupplierFilterActive ? m_lastSupplierFilter : QString());
        return;
    }
    // This has to be a copy taken before the clear below, because the source may be
    // m_inventoryRows itself. The match ignores case and may sit anywhere in the number: "ab"
    // finds "XAB12".
    const QList<RowPtr> start = m_isSupplierFilterActive ? m_inventoryRows : m_unfilteredRows;
    const QString needle = text.toLower();
    m_inventoryRows.clear();
    for (const RowPtr &row : start)
        if (row->batchNo.toLower().contains(needle))
            m_inventoryRows.append(row);
    notifyListeners();
}

void InventoryController::toggleCheckbox(qsizetype index, bool value)
{
    // The index counts shown rows, so one that a filter has made stale can lie outside the list
    // and is ignored.
    if (index < 0 || index >= m_inventoryRows.size())
        return;
    m_inventoryRows.at(index)->checkBox = value;
    notifyListeners();
}

void InventoryController::toggleSelectAll(bool value)
{
    // Only shown rows are changed; rows hidden by a filter keep their ticks, and selectedCount
    // does not count them.
    for (const RowPtr &row : std::as_const(m_inventoryRows))
        row->checkBox = value;
    notifyListeners();
}

int InventoryController::selectedCount() const
{
    return int(std::count_if(m_inventoryRows.begin(), m_inventoryRows.end(),
                             [](const RowPtr &row) { return row->checkBox; }));
}

// Adds up cost and potential revenue over the shown rows that are saved. Loose units count as a
// share of a pack: 2 packs and 5 loose of "1x10" at a cost of 100 give 200 + 500 / 10 = 250, and
// at a selling price of 120 give 240 + 60 = 300.
void InventoryController::calculateTotalValues()
{
    Money cost;
    Money revenue;
    bool ok = true;
    for (const RowPtr &row : std::as_const(m_inventoryRows)) {
        if (!row->saved)
            continue;
        const Decimal q = Decimal::read(row->quantity);
        const Decimal l = Decimal::read(row->tablets);
        const Decimal e = Decimal::read(row->effectivePurchasePrice);
        const Decimal s = Decimal::read(row->regBulkSPrice);
        // Units of a pack by the one pack rule: "1x10" holds ten.
        const Decimal u = Decimal::fromDouble(PackSize::value(row->pack)).value_or(Decimal::whole(1));
        // The loose count is multiplied in before the division by the pack size, so that a
        // rounding in the division is not multiplied by the number of loose units.
        const auto packsCost = Money::product(q, e);
        const auto looseCost = Money::product(e, l);
        const auto packsRevenue = Money::product(q, s);
        const auto looseRevenue = Money::product(s, l);
        if (!packsCost || !looseCost || !packsRevenue || !looseRevenue) {
            ok = false;
            break;
        }
        const auto looseCostPerPack = looseCost->dividedBy(u);
        const auto looseRevenuePerPack = looseRevenue->dividedBy(u);
        if (!looseCostPerPack || !looseRevenuePerPack) {
            ok = false;
            break;
        }
        cost += *packsCost + *looseCostPerPack;
        revenue += *packsRevenue + *looseRevenuePerPack;
    }
    // Both totals are replaced together or not at all. After a figure that is too large the
    // partial sums are dropped and the previous totals stay.
    if (ok) {
        m_totalValueAtCost = cost;
        m_totalPotentialRevenue = revenue;
        log(QStringLiteral("Total Value at Cost: ") + cost.toText());
        log(QStringLiteral("Total Potential Revenue: ") + revenue.toText());
    } else {
        log(QStringLiteral("Error calculating total values: a figure is too large"));
    }
    notifyListeners();
}

void InventoryController::addNewRow()
{
    auto row = std::make_shared<InventoryEditRowData>();
    const QString zero = QStringLiteral("0");
    row->skuID = m_skuID;
    row->medicineName = m_medicineName;
    row->skuName = m_medicineName;
    row->mrp = row->quantity = row->tablets = row->effectivePurchasePrice = zero;
    row->regLD = row->regBD = row->preLD = row->preBD = row->margin = zero;
    row->editorVisibility = row->supplierEditorVisibility = row->purchaseDateEditorVisibility = true;
    // These values come from the last fetchSkuDetails, so a row added before that reply carries
    // the members' earlier values.
    row->sellLoose = m_sellLoose;
    row->pack = m_pack;
    row->category = m_category;
    row->isNewRow = true;
    row->saved = false;
    // The same row goes into both lists: the first shows it at once, even under an active filter,
    // and the second keeps it there when the filter is lifted.
    m_inventoryRows.append(row);
    m_unfilteredRows.append(row);
    log(QStringLiteral("New row added with supplier details available: ") + QString::number(m_allSuppliers.size())
        + QStringLiteral(", category: ") + m_category);
    createSupplierFilterSuggestions();
    notifyListeners();
}

void InventoryController::setPendingFocus(const QString &inventoryID, bool onReturn)
{
    // addNewRow sets no inventoryID, so a request with an empty one could match an unsaved row.
    if (inventoryID.isEmpty())
        return;
    m_pendingFocusInventoryID = inventoryID;
    m_pendingFocusOnReturn = onReturn;
}

std::optional<bool> InventoryController::takePendingFocus(const InventoryEditRowData &row)
{
    // The request is used up by the first row that matches, and a second call for that row gets
    // nothing. A returned false is still a request, so callers must test whether a value is
    // present and not only the value.
    if (!m_pendingFocusInventoryID || *m_pendingFocusInventoryID != row.inventoryID)
        return std::nullopt;
    m_pendingFocusInventoryID.reset();
    return m_pendingFocusOnReturn;
}

QList<QJsonObject> InventoryController::getNewRowStatusesWithExpired(bool isExpired)
{
    // Offers codes 0 to 5, with Expired only when isExpired is set; otherwise the list is Banned,
    // Sellable, Hold, Lost and Being Returned.
    QList<QJsonObject> list;
    for (int code : {0, 1, 2, 3, 4, 5})
        if (code != kExpired || isExpired)
            list.append(statusEntries().at(code));
    return list;
}

// Passes on the totals as last calculated, so calculateTotalValues has to run first after a
// change. Revenue goes before cost; both are Money, so a swap would compile unnoticed.
void InventoryController::tellChanged()
{
    if (m_onInventoryChanged)
        m_onInventoryChanged(m_inventoryItems, m_totalPotentialRevenue, m_totalValueAtCost);
}

bool InventoryController::shiftTotal(QString &total, qint64 delta)
{
    // Changes the text in place: "12" with a delta of -3 becomes "9". A text that is no whole
    // number is left alone and reported with false.
    const std::optional<qint64> now = NumberText::toWhole(total.trimmed());
    if (!now)
        return false;
    total = QString::number(*now + delta);
    return true;
}

void InventoryController::removeRow(const RowPtr &row)
{
    // Rows are compared by pointer, so another row with equal contents stays. The row has to leave
    // both lists, or lifting a filter would bring it back. Neither totals nor listeners are
    // updated here.
    m_inventoryRows.removeAll(row);
    m_unfilteredRows.removeAll(row);
}

} // namespace InventoryBySku
