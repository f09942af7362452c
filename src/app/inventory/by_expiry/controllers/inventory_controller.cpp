/*
 * Keeps the state of an inventory table in memory, changes it on user actions and sends the
 * results through InventoryServices. Two lists of shared record pointers carry the data: the full
 * one, and the shown one, which both filters rebuild from it and the sort reorders. The selection
 * and the edited batches are each a list, for order, plus a pointer set, for quick lookup, and the
 * two halves must change together. recordsToSave joins both groups, and static builders turn
 * records into request bodies. After a wait, the coroutines check a QPointer before they touch
 * members.
 */
#include "inventory/by_expiry/controllers/inventory_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/pack_size.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "inventory/services/inventory_services.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace InventoryByExpiry {

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Only a missing text takes the fallback; one that is present but empty is returned as it is.
QString textOr(const std::optional<QString> &text, const QString &fallback = QString())
{
    return text.value_or(fallback);
}

// A record without SKU and a SKU without ID both give an empty text, so the request bodies need no
// check of their own.
QString skuID(const InventoryModel &record)
{
    return record.sku ? textOr(record.sku->skuID) : QString();
}

QString supplierID(const InventoryModel &record)
{
    return record.supplier ? textOr(record.supplier->supplierID) : QString();
}

// A text that cannot be read as a number counts as 0, so a bad entry does not stop the request.
double discountNumber(const QString &text)
{
    return NumberText::toDouble(text).value_or(0.0);
}

// The price as the draft writes it: the shortest decimal text, "null" for none.
QString priceText(const std::optional<Money> &price)
{
    return price ? price->toShortText() : QStringLiteral("null");
}

// Only the empty text becomes "0"; anything else, such as "12.5", goes out unchanged.
QString discountText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// A missing price leaves its key out, which keeps it apart from a price of 0.
void insertPrice(QJsonObject &prices, const QString &key, const std::optional<Money> &price)
{
    if (price)
        prices.insert(key, price->toDouble());
}

// The sale price of a list from the MRP and a discount text (not a number: 0 %).
Money salePriceOf(const Decimal &mrp, const QString &discount)
{
    return Money::salePrice(mrp, Decimal::read(discount)).value_or(Money());
}

// The discount is applied to the MRP of the whole pack first, and the result is divided by the
// units: a pack price of 90 with 10 units gives 9 per unit. If either step yields nothing, the
// price is a default Money.
Money loosePriceOf(const Decimal &mrp, const QString &discount, const Decimal &packUnits)
{
    const std::optional<Money> pack = Money::salePrice(mrp, Decimal::read(discount));
    if (!pack)
        return Money();
    return pack->dividedBy(packUnits).value_or(Money());
}

// The local wall-clock time as milliseconds: ordered as the instants are, but read
// from a local date-time without a zone look-up.
qint64 wallClockKey(const QDateTime &when)
{
    const QDateTime local = when.timeSpec() == Qt::LocalTime ? when : when.toLocalTime();
    // The day number times the milliseconds of a day, plus those since midnight: 00:00:01 lies
    // 1000 above midnight of its day, the next midnight 86,400,000 above it. The product needs 64
    // bits.
    return local.date().toJulianDay() * qint64(86400000) + local.time().msecsSinceStartOfDay();
}

} // namespace

// Filters its own copy of the list, while the records in it stay shared with the caller. Null
// pointers are dropped along with the empty batches, so the loops below can dereference the
// entries without a check.
InventoryController::InventoryController(QList<InventoryRecordPtr> rows, QObject *parent) : ChangeNotifier(parent)
{
    rows.removeIf([](const InventoryRecordPtr &record) { return !record || record->isEmptyStock(); });
    m_inventoryItems = rows;
    m_originalInventoryItems = rows;
    resetDependentObjects();
    // Reads the full list, so it has to come after the assignment above.
    getSuppliersSuggestions();
}

void InventoryController::setLoading(bool value)
{
    m_isLoading = value;
    notifyListeners();
}

void InventoryController::setEditMode()
{
    // Must come first: if edit mode is off, this empties the edited list, which would lose the
    // batches remembered in the loop.
    beginEditMode();
    for (const InventoryRecordPtr &record : std::as_const(m_selectedItems)) {
        record->isViewMode = false;
        rememberEdited(record);
    }
    notifyListeners();
}

// Keeps three things in step: the record's own flag, the list with the ticking order and the set
// for membership. A null record is ignored without a notification.
void InventoryController::toggleSelection(const InventoryRecordPtr &record, bool value)
{
    if (!record)
        return;
    record->isSelected = value;
    // A second tick of a ticked row must not send or return it twice.
    if (value) {
        if (!m_selectedSet.contains(record.data())) {
            m_selectedSet.insert(record.data());
            m_selectedItems.append(record);
        }
    } else if (m_selectedSet.remove(record.data())) {
        m_selectedItems.removeOne(record);
    }
    // With the last tick gone edit mode ends, which also empties the edited list.
    if (m_selectedItems.isEmpty())
        endEditMode();
    notifyListeners();
}

// Starts from an empty selection, so ticks on batches hidden by a filter are not carried along,
// and then ticks the shown batches in table order. Passing false leaves the selection empty and so
// ends edit mode.
void InventoryController::toggleSelectAll(bool value)
{
    resetDependentObjects();
    for (const InventoryRecordPtr &record : std::as_const(m_inventoryItems)) {
        record->isSelected = value;
        if (value && !m_selectedSet.contains(record.data())) {
            m_selectedSet.insert(record.data());
            m_selectedItems.append(record);
        }
    }
    if (m_selectedItems.isEmpty())
        endEditMode();
    notifyListeners();
}

// The name must equal the filter text exactly, case included, unlike the item filter, which looks
// for a part of the name.
bool InventoryController::passesSupplier(const InventoryModel &record) const
{
    // A batch without a supplier never passes an active supplier filter.
    return record.supplier && record.supplier->entityName && *record.supplier->entityName == m_supplierFilterText;
}

// Matches any part of the name: "para" finds "Paracetamol". A batch without SKU does not pass.
bool InventoryController::passesSku(const InventoryModel &record) const
{
    // Case-insensitive without a lower-case copy per batch: the table may hold 100,000.
    return record.sku && record.itemName().contains(m_skuFilterText, Qt::CaseInsensitive);
}

// Rebuilds the shown list from the full one instead of narrowing what is shown, so an empty text
// brings the rows back. The item filter still applies while its flag is on.
void InventoryController::filterBySupplier()
{
    QList<InventoryRecordPtr> shown;
    const bool bySupplier = !m_supplierFilterText.isEmpty();
    for (const InventoryRecordPtr &record : std::as_const(m_originalInventoryItems)) {
        if (m_isSkuFilterActive && !passesSku(*record))
            continue;
        if (bySupplier && !passesSupplier(*record))
            continue;
        shown.append(record);
    }
    // filterBySku goes by this flag, so it has to follow the text used here.
    m_isSupplierFilterActive = bySupplier;
    m_inventoryItems = shown;
    // Selected rows may no longer be shown, so the selection is dropped. The edited list stays,
    // and its batches can still be saved.
    resetDependentObjects();
    notifyListeners();
}

// filterBySupplier with the roles swapped: the supplier condition counts while its flag is set,
// the item condition while its text is not empty.
void InventoryController::filterBySku()
{
    QList<InventoryRecordPtr> shown;
    const bool bySku = !m_skuFilterText.isEmpty();
    for (const InventoryRecordPtr &record : std::as_const(m_originalInventoryItems)) {
        if (m_isSupplierFilterActive && !passesSupplier(*record))
            continue;
        if (bySku && !passesSku(*record))
            continue;
        shown.append(record);
    }
    m_isSkuFilterActive = bySku;
    m_inventoryItems = shown;
    resetDependentObjects();
    notifyListeners();
}

// Clears the flag before running the other filter, since filterBySku reads it to decide whether
// the supplier still counts. The rebuild and the notification happen there.
void InventoryController::resetFilterBySupplier()
{
    m_supplierFilterText.clear();
    m_isSupplierFilterActive = false;
    filterBySku();
}

// Here too the flag must be off before filterBySupplier reads it.
void InventoryController::resetFilterBySku()
{
    m_skuFilterText.clear();
    m_isSkuFilterActive = false;
    filterBySupplier();
}

// Sorts in the current direction, then flips it for the next click. The records are paired with
// number keys, sorted and moved back into the shown list; the full list keeps its order.
void InventoryController::onSortClick()
{
    const bool ascending = m_isSortAscending;
    // Each expiry turned into a number once, and without asking the time zone: a
    // local date-time's instant costs a zone look-up, on every comparison. A batch
    // without expiry counts as later than every dated one.
    struct Keyed {
        qint64 key;
        InventoryRecordPtr record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_inventoryItems.size());
    for (const InventoryRecordPtr &record : std::as_const(m_inventoryItems))
        keyed.push_back({record->expiry ? wallClockKey(*record->expiry) : std::numeric_limits<qint64>::max(), record});
    // Stable in both directions: batches with equal expiry keep their relative order, as neither
    // comparison puts one equal key before another.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed &a, const Keyed &b) {
        return ascending ? a.key < b.key : b.key < a.key;
    });
    for (qsizetype i = 0; i < m_inventoryItems.size(); ++i)
        m_inventoryItems[i] = std::move(keyed[std::size_t(i)].record);
    m_isSortAscending = !m_isSortAscending;
    notifyListeners();
}

// Overwrites all four discounts of each selected batch; a key missing from the map gives an empty
// text and does not keep the old discount.
void InventoryController::applyBulkUpdate(const QMap<QString, QString> &values)
{
    beginEditMode();
    for (const InventoryRecordPtr &record : std::as_const(m_selectedItems)) {
        record->regLooseDiscount = values.value(QStringLiteral("regLoose"));
        record->regBulkDiscount = values.value(QStringLiteral("regBulk"));
        record->preLooseDiscount = values.value(QStringLiteral("premLoose"));
        record->preBulkDiscount = values.value(QStringLiteral("premBulk"));
        // completeCalculationFunction remembers the batch as well, since edit mode is on; the set
        // makes that second call do nothing.
        rememberEdited(record);
        completeCalculationFunction(record);
    }
    notifyListeners();
}

// Recomputes all four prices from scratch, so it can be called again after a change of MRP, pack
// or discount. A missing MRP enters as a default Decimal and does not stop the calculation.
void InventoryController::completeCalculationFunction(const InventoryRecordPtr &record)
{
    if (!record)
        return;
    const Decimal mrp = record->mrp ? record->mrp->toDecimal() : Decimal();
    // The pack size of the price arithmetic: 1 when the pack text gives none.
    const Decimal units = Decimal::fromDouble(PackSize::reading(record->pack.value_or(QString())).value)
                              .value_or(Decimal::whole(1));
    record->regBulkPrice = salePriceOf(mrp, record->regBulkDiscount);
    record->preBulkPrice = salePriceOf(mrp, record->preBulkDiscount);
    record->regLoosePrice = loosePriceOf(mrp, record->regLooseDiscount, units);
    record->preLoosePrice = loosePriceOf(mrp, record->preLooseDiscount, units);
    if (m_isEditMode)
        rememberEdited(record);
}

// With A and B selected and B and C edited, the result is A, B, C: the set check keeps B from
// being sent twice.
QList<InventoryRecordPtr> InventoryController::recordsToSave() const
{
    QList<InventoryRecordPtr> records = m_selectedItems;
    for (const InventoryRecordPtr &record : m_editedItems)
        if (!m_selectedSet.contains(record.data()))
            records.append(record);
    return records;
}

// Each batch gets its discounts and its prices in two objects that share their key names. The
// loose keys are written only for a batch sold loose.
QJsonObject InventoryController::discountUpdateBody(const QList<InventoryRecordPtr> &records)
{
    QJsonArray data;
    for (const InventoryRecordPtr &record : records) {
        QJsonObject discounts;
        QJsonObject prices;
        if (record->sellLoose) {
            discounts.insert(QStringLiteral("regularLoose"), discountNumber(record->regLooseDiscount));
            discounts.insert(QStringLiteral("premiumLoose"), discountNumber(record->preLooseDiscount));
            insertPrice(prices, QStringLiteral("regularLoose"), record->regLoosePrice);
            insertPrice(prices, QStringLiteral("premiumLoose"), record->preLoosePrice);
        }
        discounts.insert(QStringLiteral("regularBulk"), discountNumber(record->regBulkDiscount));
        discounts.insert(QStringLiteral("premiumBulk"), discountNumber(record->preBulkDiscount));
        insertPrice(prices, QStringLiteral("regularBulk"), record->regBulkPrice);
        insertPrice(prices, QStringLiteral("premiumBulk"), record->preBulkPrice);
        data.append(QJsonObject{{QStringLiteral("aux"), record->isAux ? 1 : 0},
                                {QStringLiteral("inventoryID"), textOr(record->inventoryID)},
                                {QStringLiteral("updatedDiscounts"), discounts},
                                {QStringLiteral("updatedSalesPrices"), prices}});
    }
    return QJsonObject{{QStringLiteral("data"), data}};
}

// The list of records is taken before the request and held through the wait, so the rows reset
// afterwards are the ones that were sent, even if the selection has changed by then.
QCoro::Task<void> InventoryController::handleUpdate(QWidget *context)
{
    const QPointer<InventoryController> self(this);
    const QPointer<QWidget> screen(context);
    const QList<InventoryRecordPtr> records = recordsToSave();
    if (records.isEmpty()) {
        // Nothing was edited: there is nothing to send, and nothing is lost by leaving.
        showWarningFlashBar(context, QStringLiteral("No sales price changes to save."));
        endEditMode();
        notifyListeners();
        co_return;
    }
    setLoading(true);
    bool saved = false;
    try {
        const std::optional<QJsonValue> reply =
            co_await InventoryServices::updateDiscountDetails(context, discountUpdateBody(records));
        // Success means that a reply came at all; its content is not looked at here.
        saved = reply.has_value();
    } catch (const std::exception &error) {
        // After an exception saved is still false, so the failure path below handles this case
        // too.
        Logger::writeLog(QStringLiteral("Error in handleUpdate: ") + QString::fromUtf8(error.what()));
    }
    // The controller may be destroyed during the wait, and members are touched from here on, so
    // this check must come first.
    if (!self)
        co_return;
    // Set directly, not through setLoading, so listeners are notified once, after the rest of the
    // state has settled.
    m_isLoading = false;
    if (!saved) {
        // Edit mode, the selection and the typed discounts stay for another try.
        showWarningFlashBar(screen.data(),
                            QStringLiteral("Sales prices were not saved. Your changes are kept; please try again."));
        notifyListeners();
        co_return;
    }
    m_isEditMode = false;
    // Goes through the sent list because it also holds edited batches that are no longer selected,
    // which resetDependentObjects would not reach.
    for (const InventoryRecordPtr &record : records) {
        record->isSelected = false;
        record->isViewMode = true;
    }
    m_editedItems.clear();
    m_editedSet.clear();
    resetDependentObjects();
    notifyListeners();
}

// Missing values take different forms: the expiry becomes a JSON null, the pack or a sale price
// the text "null", the batch number or GST an empty text. MRP and sale prices go as text, the
// effective purchase price as a number.
QJsonObject InventoryController::purchaseDraftBody(const InventoryModel &record, qint64 quantity)
{
    const QJsonObject line{
        {QStringLiteral("skuID"), skuID(record)},
        {QStringLiteral("skuName"), record.itemName()},
        {QStringLiteral("packagingType"), QString()},
        {QStringLiteral("sellLoose"), record.sellLoose},
        {QStringLiteral("expiryDate"), record.expiry ? QJsonValue(record.expiry->date().toString(Qt::ISODate))
                                                     : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("batchNo"), textOr(record.batch)},
        {QStringLiteral("hsn"), QString()},
        {QStringLiteral("pack"), textOr(record.pack, QStringLiteral("null"))},
        {QStringLiteral("MRP"), record.mrp.value_or(Money()).toShortText()},
        {QStringLiteral("purchasedQuantity"), quantity},
        {QStringLiteral("effectivePurchasedPrice"), record.effectivePurchasePrice.value_or(Money()).toDouble()},
        {QStringLiteral("purchaseNotes"), QStringLiteral("This is a sample note.")},
        {QStringLiteral("gst"), textOr(record.gst)},
        {QStringLiteral("Reg_Loose_S_Price"), priceText(record.regLoosePrice)},
        {QStringLiteral("Reg_Bulk_S_Price"), priceText(record.regBulkPrice)},
        {QStringLiteral("Pre_Loose_S_Price"), priceText(record.preLoosePrice)},
        {QStringLiteral("Pre_Bulk_S_Price"), priceText(record.preBulkPrice)},
        {QStringLiteral("regLD"), discountText(record.regLooseDiscount)},
        {QStringLiteral("regBD"), discountText(record.regBulkDiscount)},
        {QStringLiteral("preLD"), discountText(record.preLooseDiscount)},
        {QStringLiteral("preBD"), discountText(record.preBulkDiscount)},
        {QStringLiteral("bill_product"), QString()},
    };
    return QJsonObject{{QStringLiteral("invoiceNo"), QStringLiteral("added from inventory")},
                       {QStringLiteral("supplierID"), supplierID(record)},
                       {QStringLiteral("lineItems"), QJsonArray{line}}};
}

// Unlike in the draft, a missing pack is an empty text here.
QJsonObject InventoryController::purchaseListItem(const InventoryModel &record, qint64 quantity)
{
    return QJsonObject{{QStringLiteral("buyingQuantity"), quantity},
                       {QStringLiteral("supplierID"), supplierID(record)},
                       {QStringLiteral("skuID"), skuID(record)},
                       {QStringLiteral("pack"), textOr(record.pack)},
                       {QStringLiteral("hsn"), record.sku ? textOr(record.sku->hsn) : QString()},
                       {QStringLiteral("gst"), textOr(record.gst)},
                       {QStringLiteral("medicine_name"), record.itemName()}};
}

// The record is taken by value, so the coroutine's own pointer keeps it alive during the wait. No
// controller member is used after the wait, so only the widget is guarded.
QCoro::Task<void> InventoryController::processAdditionalPurchase(QWidget *context, InventoryRecordPtr record,
                                                                 qint64 quantity)
{
    const QPointer<QWidget> screen(context);
    if (quantity <= 0 || !record) {
        showWarningFlashBar(context, QStringLiteral("Invalid quantity entered"));
        co_return;
    }
    // Both bodies are built before the wait, so the draft and the list entry describe the same
    // state of the batch even if it is edited meanwhile.
    const QJsonObject draft = purchaseDraftBody(*record, quantity);
    const QJsonObject item = purchaseListItem(*record, quantity);
    const std::optional<QJsonValue> saved =
        co_await InventoryServices::savePurchaseDraftFromInventoryService(draft, context);
    if (!saved) {
        // Without the draft the purchase list would name a purchase nobody can find.
        const QString name = record->itemName().isEmpty() ? QStringLiteral("the item") : record->itemName();
        showWarningFlashBar(screen.data(), QStringLiteral("The purchase draft could not be saved, so ") + name
                                               + QStringLiteral(" was not added to the purchase list."));
        co_return;
    }
    // Started without being awaited: this coroutine ends without knowing how the list update went.
    fireAndForget(InventoryServices::updatePurchaseList(item, screen.data()), QStringLiteral("updatePurchaseList"));
}

// A missing SKU ID or batch number is sent as JSON null, a missing pack count as 0.
QJsonObject InventoryController::returnBody(const QList<InventoryRecordPtr> &records)
{
    QJsonArray items;
    for (const InventoryRecordPtr &record : records) {
        items.append(QJsonObject{
            {QStringLiteral("inventoryID"), textOr(record->inventoryID)},
            {QStringLiteral("supplierID"), supplierID(*record)},
            // Whole packs only: loose units are never returned from here.
            {QStringLiteral("quantityReturning"), record->quantityBulk.value_or(0.0)},
            {QStringLiteral("skuName"), record->itemName()},
            {QStringLiteral("skuID"), record->sku && record->sku->skuID ? QJsonValue(*record->sku->skuID)
                                                                        : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("batchNo"), record->batch ? QJsonValue(*record->batch) : QJsonValue(QJsonValue::Null)},
        });
    }
    return QJsonObject{{QStringLiteral("items"), items}};
}

// On success each batch is split in two: one with 3 packs and 4 loose units keeps 0 packs and 4
// loose, and a new row carries the 3 packs and 0 loose as "Being Returned". If the service reports
// failure, rows and selection stay as they were.
QCoro::Task<void> InventoryController::updateStatusToReturnForMultiple(QWidget *context)
{
    const QPointer<InventoryController> self(this);
    const QPointer<QWidget> screen(context);
    Logger::writeLog(kInventoryTag + QStringLiteral(" entered to update status for multiple sku."));
    // A separate list, since the selection may change while the request is under way.
    QList<InventoryRecordPtr> returning;
    for (const InventoryRecordPtr &record : std::as_const(m_selectedItems))
        if (record->isSelected)
            returning.append(record);
    if (returning.isEmpty()) {
        showWarningFlashBar(context, QStringLiteral("Please select one or more items to return"));
        co_return;
    }
    m_isReturning = true;
    notifyListeners();
    setLoading(true);
    try {
        const bool returned = co_await InventoryServices::updateReturnListBatch(returnBody(returning), context);
        Logger::writeLog(kInventoryTag + QStringLiteral(" batch response for updating return items: ")
                         + (returned ? QStringLiteral("true") : QStringLiteral("false")));
        if (!self)
            co_return;
        if (returned) {
            QSet<const InventoryModel *> done;
            for (const InventoryRecordPtr &record : std::as_const(returning)) {
                const double packs = record->quantityBulk.value_or(0.0);
                // A separate object, so the changes below do not show on the source row. It must
                // be copied before that row's packs are set to 0.
                const InventoryRecordPtr onReturn = InventoryRecordPtr::create(*record);
                onReturn->status = QStringLiteral("Being Returned");
                onReturn->inventoryStatus = 5;
                onReturn->quantityBulk = packs;
                onReturn->quantityLoose = 0.0;
                onReturn->regLooseDiscount = QStringLiteral("0.0");
                onReturn->regBulkDiscount = QStringLiteral("0.0");
                onReturn->preLooseDiscount = QStringLiteral("0.0");
                onReturn->preBulkDiscount = QStringLiteral("0.0");
                onReturn->isSelected = false;
                onReturn->isViewMode = true;
                record->quantityBulk = 0.0;
                record->isSelected = false;
                done.insert(record.data());
                m_inventoryItems.append(onReturn);
            }
            // Takes out just the returned batches, so a row ticked during the wait stays selected.
            m_selectedItems.removeIf([&done](const InventoryRecordPtr &r) { return done.contains(r.data()); });
            for (const InventoryModel *record : std::as_const(done))
                m_selectedSet.remove(record);
            endEditMode();
            notifyListeners();
        } else {
            Logger::writeLog(kInventoryTag + QStringLiteral(" Return failed"));
        }
    } catch (const std::exception &error) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" unexpected error in updateStatusToReturnForMultiple: ")
                         + QString::fromUtf8(error.what()));
        showWarningFlashBar(screen.data(),
                            QStringLiteral("ERROR: An unexpected error occurred while processing the return."));
    }
    // Reached after success, failure and exception alike. The catch block touches no member, so
    // the check can wait until here.
    if (!self)
        co_return;
    setLoading(false);
    m_isReturning = false;
    notifyListeners();
}

// A missing quantity counts as 0, and a batch goes only when neither packs nor loose units are
// left: 0 packs and 4 loose units stay. A null returnedRecord means that only the removal is done.
void InventoryController::handleItemReturnCompletion(const InventoryRecordPtr &returnedRecord)
{
    const auto emptied = [](const InventoryRecordPtr &record) {
        return record->quantityBulk.value_or(0) <= 0 && record->quantityLoose.value_or(0) <= 0;
    };
    m_originalInventoryItems.removeIf(emptied);
    m_inventoryItems.removeIf(emptied);
    // A batch that is gone is not saved either.
    m_editedItems.removeIf([&](const InventoryRecordPtr &record) {
        if (!emptied(record))
            return false;
        // Removed along with the list entry, as the set holds raw pointers that do not keep a
        // record alive.
        m_editedSet.remove(record.data());
        return true;
    });
    if (returnedRecord) {
        m_inventoryItems.append(returnedRecord);
        m_originalInventoryItems.append(returnedRecord);
    }
    resetDependentObjects();
    notifyListeners();
}

// Clears the selection and its ticks but leaves edit mode and the edited list alone. Notifying is
// left to the caller.
void InventoryController::resetDependentObjects()
{
    // A row left ticked outside the selection would look chosen to a return or a
    // save that no longer includes it.
    for (const InventoryRecordPtr &record : std::as_const(m_selectedItems))
        record->isSelected = false;
    m_selectedItems.clear();
    m_selectedSet.clear();
}

// Built from the full list, so an active filter does not shorten the choice. The set finds repeats
// while the list keeps the order.
void InventoryController::getSuppliersSuggestions()
{
    m_supplierSuggestions.clear();
    QSet<QString> seen;
    for (const InventoryRecordPtr &record : std::as_const(m_originalInventoryItems)) {
        const QString name = record->supplierName();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        m_supplierSuggestions.append(name);
    }
}

// Calling it while edit mode is already on keeps the pending edits, so a bulk update after
// setEditMode adds to them.
void InventoryController::beginEditMode()
{
    // A new round of edits: nothing of an earlier one is pending.
    if (!m_isEditMode) {
        m_editedItems.clear();
        m_editedSet.clear();
    }
    m_isEditMode = true;
}

// Puts every row of the full list back in view mode, including those a filter hides. Discounts
// already written to the records are not undone.
void InventoryController::endEditMode()
{
    m_isEditMode = false;
    m_editedItems.clear();
    m_editedSet.clear();
    for (const InventoryRecordPtr &record : std::as_const(m_originalInventoryItems))
        record->isViewMode = true;
}

// The first edit fixes a batch's place in the list; later ones change nothing. The list's shared
// pointer keeps the record alive for the raw pointer in the set.
void InventoryController::rememberEdited(const InventoryRecordPtr &record)
{
    if (!m_editedSet.contains(record.data())) {
        m_editedSet.insert(record.data());
        m_editedItems.append(record);
    }
}

} // namespace InventoryByExpiry
