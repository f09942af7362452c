/*
 * Builds a stock transfer to another store: the user picks a store, fills rows with products and
 * quantities, and the rows go out as one order. Choosing a product in a row loads its batches into
 * a cache keyed by SKU; typing a quantity then divides it over the unexpired batches of that
 * cache, and submission turns those batches into order lines. The row list normally ends in an
 * empty row to type into, and validation skips the last row for that reason. Requests are awaited
 * in coroutines, so after each wait the code checks that the provider still exists, and searches
 * and history loads also check that their reply is still the wanted one. Screens follow the state
 * through notifyListeners() and the focus signals.
 */
#include "transfer/controllers/transfer_inventory_provider.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/common_batching_logic.h"
#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/state/search_request_counter.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/services/sales_services.h"
#include "transfer/services/inventory_transfer_services.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>

using Transfer::BatchInventory;
using Transfer::Product;
using Transfer::SelectedBatch;
using Transfer::Store;
using Transfer::TransferOrderItem;

namespace {

const QString kInsufficientStock = QStringLiteral("Insufficient stock available.");

// A cell's text as a whole number; 0 when it is none.
qint64 wholeOf(const QString &text) { return NumberText::toWhole(text).value_or(0); }

// Rounds up to whole packs: 25 loose units at 10 a pack need (25 + 9) / 10 = 3 packs. Zero and
// negative values give 0; the divisor must not be zero.
qint64 ceilDiv(qint64 value, qint64 divisor) { return value <= 0 ? 0 : (value + divisor - 1) / divisor; }

// Batches that can give stock now: a readable expiry after the current moment.
QList<BatchInventory> usableBatches(const QList<BatchInventory> &batches)
{
    // The moment is read once, so every batch of one call is measured against the same time.
    const QDateTime now = CalculationClock::now();
    QList<BatchInventory> usable;
    for (const BatchInventory &batch : batches)
        if (const auto expiry = batch.readableExpiry(); expiry && *expiry > now)
            usable.append(batch);
    return usable;
}

// The question submitOrder() asks unless setConfirmation() has put another in its place.
QCoro::Task<bool> confirmWithDialog(QWidget *context)
{
    return WarningDialog::show(context, QStringLiteral("Confirm Submission"),
                               QStringLiteral("Please review all items and their quantities before submitting "
                                              "because these can't be edited after submission."));
}

} // namespace

TransferInventoryProvider::TransferInventoryProvider(QObject *parent)
    : ChangeNotifier(parent), historyDate(QDateTime::currentDateTime()), m_confirmation(&confirmWithDialog),
      m_searchDebounce(new QTimer(this))
{
    m_searchDebounce->setSingleShot(true);
    m_searchDebounce->setInterval(500);
    // The text and the screen are read when the timer fires, not when it was started, so the
    // search uses the latest ones stored by onSearchItem().
    connect(m_searchDebounce, &QTimer::timeout, this, [this] {
        fireAndForget(runSearch(m_pendingSearch, m_searchContext), QStringLiteral("transfer item search"));
    });
    // The grid starts with one empty row, the state clear_grid() also returns to.
    addItem();
}

TransferInventoryProvider::~TransferInventoryProvider() = default;

void TransferInventoryProvider::setConfirmation(Confirmation confirmation) { m_confirmation = std::move(confirmation); }

void TransferInventoryProvider::setSearchDebounceInterval(int milliseconds) { m_searchDebounce->setInterval(milliseconds); }

// ---- stores ---------------------------------------------------------------------------

QCoro::Task<void> TransferInventoryProvider::fetchStores(QWidget *context)
{
    // The provider may be destroyed while the request is under way. The guard turns null then, and
    // no member may be touched after a wait before it has been checked.
    const QPointer<TransferInventoryProvider> self(this);
    const auto reply = co_await InventoryTransferServices::getInventoryTransferableStoresService(context);
    if (!self || !reply || !reply->isObject() || !reply->toObject().value(QLatin1String("stores")).isArray())
        co_return;
    QList<Store> read;
    for (const QJsonValue &value : reply->toObject().value(QLatin1String("stores")).toArray()) {
        const auto store = value.isObject() ? Store::fromJson(value.toObject()) : std::nullopt;
        // One unreadable store discards the whole reply, so the user never chooses from a partly
        // read list; the stores loaded before stay as they were.
        if (!store) {
            Logger::writeLog(QStringLiteral("INVENTORY_TRANSFER: Unreadable store in the transferable stores"));
            co_return;
        }
        read.append(*store);
    }
    stores = read;
    filteredStores = read;
    notifyListeners();
}

void TransferInventoryProvider::onSearchStore(const QString &text)
{
    // A store matches when one word of its name contains the text in either case: "nor" finds
    // "Store North". An empty text is contained in every word and so brings back the full list.
    const QString wanted = text.toLower();
    filteredStores.clear();
    for (const Store &store : std::as_const(stores)) {
        const QStringList words = store.storeName.toLower().split(QLatin1Char(' '));
        for (const QString &word : words)
            if (word.contains(wanted)) {
                filteredStores.append(store);
                // Stops at the first matching word, otherwise a store with two matching words
                // would be listed twice.
                break;
            }
    }
    notifyListeners();
}

void TransferInventoryProvider::onSelectStore(const Store &store)
{
    storeError.reset();
    selectedStore = store;
    storeSearchText = store.storeName;
    storeAddress = store.address();
    notifyListeners();
    Q_EMIT itemFocusRequested(0);
}

// ---- rows -----------------------------------------------------------------------------

void TransferInventoryProvider::addItem()
{
    orderItems.append(TransferOrderItem(false, Product{}, {}));
    updateTotal();
    notifyListeners();
}

void TransferInventoryProvider::removeItem(qsizetype index)
{
    if (index < 0 || index >= orderItems.size())
        return;
    // A row without a SKU counts as empty. The last such row is refused, because removing it would
    // leave nowhere to type the next product; with two empty rows, either can go.
    if (orderItems.at(index).product.skuID.trimmed().isEmpty()) {
        const auto empty = std::count_if(orderItems.cbegin(), orderItems.cend(), [](const TransferOrderItem &row) {
            return row.product.skuID.trimmed().isEmpty();
        });
        if (empty <= 1) {
            errorMessages.append(QStringLiteral("Cannot delete the only empty row."));
            // The error strip shows it now, not at the next change.
            notifyListeners();
            return;
        }
    }
    orderItems.removeAt(index);
    // The side panel names a row by position: it follows the rows that move up.
    if (selectedItemIndex) {
        // With the panel on row 3, removing row 1 moves it to 2, removing row 3 closes it, and
        // removing row 5 leaves it alone.
        if (*selectedItemIndex == index)
            selectedItemIndex.reset();
        else if (*selectedItemIndex > index)
            selectedItemIndex = *selectedItemIndex - 1;
    }
    updateTotal();
    notifyListeners();
    // The same index now names the row that moved up. When the last row was removed there is none,
    // and the focus is not requested.
    if (index < orderItems.size())
        Q_EMIT itemFocusRequested(index);
}

void TransferInventoryProvider::removeSelectedItems()
{
    // Runs from the end so that a removal shifts only rows already visited. The bound is tested
    // again on each pass because removeItem() notifies listeners in between. An only empty row
    // stays even when ticked, since removeItem() refuses it.
    for (qsizetype i = orderItems.size() - 1; i >= 0; --i)
        if (i < orderItems.size() && orderItems.at(i).isSelected)
            removeItem(i);
    updateTotal();
    notifyListeners();
}

void TransferInventoryProvider::updateCheckbox(qsizetype index, bool value)
{
    if (index < 0 || index >= orderItems.size())
        return;
    orderItems[index].isSelected = value;
    notifyListeners();
}

void TransferInventoryProvider::updateHeaderCheckbox(bool value)
{
    isHeaderChecked = value;
    for (TransferOrderItem &row : orderItems)
        row.isSelected = value;
    notifyListeners();
}

void TransferInventoryProvider::toggleExpanded(qsizetype index)
{
    if (index < 0 || index >= orderItems.size())
        return;
    orderItems[index].isExpanded = !orderItems.at(index).isExpanded;
    notifyListeners();
}

void TransferInventoryProvider::toggleExpandedView()
{
    isHeaderExpanded = !isHeaderExpanded;
    notifyListeners();
}

// ---- item search and choice -----------------------------------------------------------

void TransferInventoryProvider::onSearchItem(const QString &text, QWidget *context)
{
    // Clearing the field takes effect at once: the waiting search is stopped and the suggestions
    // go without the delay.
    if (text.isEmpty()) {
        m_searchDebounce->stop();
        productSuggestions.clear();
        notifyListeners();
        return;
    }
    // One or two characters queue no new search and leave the suggestions as they are.
    if (text.size() < 3)
        return;
    m_pendingSearch = text;
    m_searchContext = context;
    // Starting a running timer restarts it, so a burst of typing leads to one search, sent after
    // the interval has passed without another key.
    m_searchDebounce->start();
}

void TransferInventoryProvider::cancelSearch()
{
    // Drops only a search that is still waiting for the timer. One already sent runs on, and
    // runSearch() decides by its number whether the reply counts.
    m_searchDebounce->stop();
    m_searchContext = nullptr;
}

QCoro::Task<void> TransferInventoryProvider::runSearch(QString text, QWidget *context)
{
    const QPointer<TransferInventoryProvider> self(this);
    productSuggestions.clear();
    const qint64 requestID = SearchRequestCounter::next();
    const QJsonObject reply = co_await SalesServices::searchProductForSalesService(text, requestID, context);
    if (!self)
        co_return;
    // The reply carries back the number it was asked with. If search 8 has been issued by the time
    // the reply to 7 arrives, 7 is not the current number and its products are dropped. A missing
    // or unreadable number reads as 0.
    const qint64 answered = NumberText::toWhole(reply.value(QLatin1String("requestID"))).value_or(0);
    if (answered != SearchRequestCounter::current())
        co_return;
    for (const QJsonValue &value : reply.value(QLatin1String("result")).toArray())
        if (const auto product = Product::fromJson(value.toObject()))
            productSuggestions.append(*product);
    notifyListeners();
}

void TransferInventoryProvider::onSelectItem(const Product &product, qsizetype index, QWidget *context)
{
    if (index < 0 || index >= orderItems.size())
        return;
    // This reference must not be used after addItem() below: appending can move the list's
    // storage. The later steps go by index instead.
    TransferOrderItem &row = orderItems[index];
    row.product = product;
    // Batches and quantities belong to the product chosen before; kept, they would be sent under
    // the new SKU.
    row.selectedBatches.clear();
    row.itemName = product.productName;
    row.batch.clear();
    row.bulkQuantity = QStringLiteral("0");
    row.looseQuantity = QStringLiteral("0");
    productSuggestions.clear();
    // The picture and the batches load independently, so a slow or missing picture does not hold
    // up the quantities.
    fireAndForget(loadImage(product.skuID, index, context), QStringLiteral("transfer item picture"));
    fireAndForget(fetchBatchesForProduct(product.skuID, context), QStringLiteral("transfer item batches"));
    // Filling the last row adds a fresh empty one, which keeps the rule that validate() relies on
    // when it skips the last row.
    if (index == orderItems.size() - 1 && !product.skuID.isEmpty())
        addItem();
    selectItem(index);
    Q_EMIT bulkFocusRequested(index);
    updateTotal();
    notifyListeners();
}

QCoro::Task<void> TransferInventoryProvider::loadImage(QString skuID, qsizetype index, QWidget *context)
{
    const QPointer<TransferInventoryProvider> self(this);
    const QString link = co_await CommonSalesController::getSkuImage(skuID, context);
    // Rows may have moved meanwhile: the picture goes to a row that still holds the SKU.
    if (!self || index >= orderItems.size() || orderItems.at(index).product.skuID != skuID)
        co_return;
    orderItems[index].product.skuImage = link;
    notifyListeners();
}

QCoro::Task<void> TransferInventoryProvider::fetchBatchesForProduct(QString skuID, QWidget *context)
{
    const QPointer<TransferInventoryProvider> self(this);
    const auto reply = co_await SalesServices::getInventoryForProductService(skuID, context);
    // Only the first record of the reply is read. Without a "batches" entry in it, batches cached
    // earlier for this SKU stay in use.
    if (!self || !reply || reply->isEmpty() || !reply->first().toObject().contains(QLatin1String("batches")))
        co_return;
    QList<BatchInventory> batches;
    for (const QJsonValue &value : reply->first().toObject().value(QLatin1String("batches")).toArray())
        if (value.isObject() && !value.toObject().isEmpty())
            batches.append(setFetchedInventoryDataToBatchInventory(value.toObject()));
    // Keyed by SKU rather than by row, so the result holds even if rows moved during the wait, and
    // rows with the same product share it. A later load replaces the list.
    batchesBySku.insert(skuID, batches);
    notifyListeners();
}

BatchInventory TransferInventoryProvider::setFetchedInventoryDataToBatchInventory(const QJsonObject &record)
{
    return BatchInventory::fromInventoryRecord(record);
}

// ---- batches and quantities -----------------------------------------------------------

void TransferInventoryProvider::selectBatch(qsizetype index, const QString &batchNo)
{
    if (index < 0 || index >= orderItems.size())
        return;
    TransferOrderItem &row = orderItems[index];
    const auto list = batchesBySku.constFind(row.product.skuID);
    if (list == batchesBySku.cend())
        return;
    const auto batch = std::find_if(list->cbegin(), list->cend(),
                                    [&](const BatchInventory &candidate) { return candidate.batchNo == batchNo; });
    if (batch == list->cend())
        return;
    // The first batch enters with zero quantities, which transferLines() leaves out; real amounts
    // come from updateItemQuantity().
    if (row.selectedBatches.isEmpty())
        row.selectedBatches.append(SelectedBatch{*batch, 0, 0});
    row.batch = batchNo;
    updateTotal();
    notifyListeners();
}

// Checks the typed amounts against usable stock and divides them over batches. Returns false only
// when the stock refuses them; an index outside the list returns true because nothing was refused.
// On refusal the row keeps the batches chosen before, and validate() later finds that they no
// longer match the cells.
bool TransferInventoryProvider::updateItemQuantity(qsizetype index, const QString &bulkText, const QString &looseText)
{
    // Unreadable or negative text counts as 0 in the calculation, while the cell still shows what
    // was typed.
    const qint64 bulk = qMax<qint64>(0, wholeOf(bulkText));
    const qint64 loose = qMax<qint64>(0, wholeOf(looseText));
    if (index < 0 || index >= orderItems.size())
        return true;
    TransferOrderItem &row = orderItems[index];
    row.batch.clear();
    // The cells keep what was typed, refused or not.
    row.bulkQuantity = bulkText;
    row.looseQuantity = looseText;

    // Only batches that can be sent count: expired ones and unreadable expiries give nothing.
    const QList<BatchInventory> batches = usableBatches(batchesBySku.value(row.product.skuID));
    qint64 stockPacks = 0;
    qint64 stockLoose = 0;
    for (const BatchInventory &batch : batches) {
        stockPacks += batch.quantityBulk;
        stockLoose += batch.quantityLoose;
    }
    const qint64 packSize = row.product.packSize();
    const auto refuse = [&] {
        row.quantityError = kInsufficientStock;
        notifyListeners();
        return false;
    };
    // A quick test in packs, with loose units rounded up on both sides. At 10 a pack, stock of 2
    // packs and 5 loose counts as 3, so 2 packs and 15 loose (4) is refused here. A request for 28
    // loose also counts as 3 and passes, although only 25 units exist; the unit count after
    // batching has to catch it.
    if (bulk + ceilDiv(loose, packSize) > stockPacks + ceilDiv(stockLoose, packSize))
        return refuse();

    QList<Batch> offered;
    for (const BatchInventory &batch : batches) {
        Logger::writeLog(QStringLiteral("In inventory transfer: InventoryID ") + batch.inventoryID
                         + QStringLiteral(", Batch ") + batch.batchNo + QStringLiteral(": qty=")
                         + QString::number(batch.quantityBulk) + QStringLiteral(", loose=")
                         + QString::number(batch.quantityLoose) + QStringLiteral(", expiry=")
                         + batch.expiryDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        offered.append(Batch{batch.inventoryID, batch.batchNo, batch.quantityBulk, batch.quantityLoose,
                             batch.expiryDateTime()});
    }
    Logger::writeLog(QStringLiteral("INVENTORY_TRANSFER: Running systematic batching for ") + QString::number(bulk)
                     + QStringLiteral(" bulk, ") + QString::number(loose) + QStringLiteral(" loose and pack ")
                     + QString::number(packSize));
    // Loose units come before packs in this call. Both are plain integers, so swapping them would
    // compile and divide the wrong amounts.
    const QList<BatchSelectionResult> results = selectSmartBatches(offered, packSize, loose, bulk);
    // Compares in single units, the one measure common to packs and loose: at 10 a pack, a result
    // of 2 packs and 5 loose adds 25.
    qint64 allocatedUnits = 0;
    for (const BatchSelectionResult &result : results) {
        Logger::writeLog(QStringLiteral("Inventory transfer batching Result is ------ ")
                         + QString::number(result.quantity) + QStringLiteral(" bulk, ")
                         + QString::number(result.quantityLoose) + QStringLiteral(" loose"));
        allocatedUnits += result.quantity * packSize + result.quantityLoose;
    }
    // A row is sent whole or not at all: stock in loose units alone may not make up the packs.
    if (allocatedUnits < bulk * packSize + loose)
        return refuse();

    QList<SelectedBatch> selected;
    for (const BatchSelectionResult &result : results) {
        // A result names its batch by inventory ID only; the full record, with the price and
        // expiry the order line needs, is looked up again among the usable batches.
        const auto batch = std::find_if(batches.cbegin(), batches.cend(), [&](const BatchInventory &candidate) {
            return candidate.inventoryID == result.inventoryId;
        });
        if (batch == batches.cend())
            continue;
        selected.append(SelectedBatch{*batch, result.quantity, result.quantityLoose});
        // When several batches share the quantity, the cell ends up showing the last one.
        row.batch = batch->batchNo;
    }
    row.selectedBatches = selected;
    updateTotal();
    notifyListeners();
    return true;
}

void TransferInventoryProvider::selectItem(std::optional<qsizetype> index)
{
    // A position outside the list is treated like no selection, so the stored index names an
    // existing row when it is set.
    selectedItemIndex = index && *index >= 0 && *index < orderItems.size() ? index : std::nullopt;
    notifyListeners();
}

// ---- submission -----------------------------------------------------------------------

QJsonArray TransferInventoryProvider::transferLines() const
{
    // One line per batch, so a row divided over two batches gives two lines with the same SKU.
    // "quantity" holds packs and "tablet" loose units. Empty rows have no batches and add nothing.
    QJsonArray lines;
    for (const TransferOrderItem &row : orderItems)
        for (const SelectedBatch &selected : row.selectedBatches) {
            if (selected.quantityBulk < 1 && selected.quantityLoose < 1)
                continue;
            lines.append(QJsonObject{{QStringLiteral("inventoryID"), selected.batch.inventoryID},
                                     {QStringLiteral("skuID"), row.product.skuID},
                                     {QStringLiteral("productName"), row.product.productName},
                                     {QStringLiteral("pack"), row.product.pack},
                                     {QStringLiteral("batchNo"), selected.batch.batchNo},
                                     {QStringLiteral("expiry"), selected.batch.expiry},
                                     {QStringLiteral("mrp"), selected.batch.mrp},
                                     {QStringLiteral("effectivePrice"), selected.batch.effectivePrice},
                                     {QStringLiteral("quantity"), selected.quantityBulk},
                                     {QStringLiteral("tablet"), selected.quantityLoose},
                                     {QStringLiteral("isAux"), selected.batch.isAux}});
        }
    return lines;
}

// Clears the errors of the last attempt first, then marks each faulty row and gathers the same
// texts in errorMessages; an empty list at the end means the order may be sent.
bool TransferInventoryProvider::validate()
{
    errorMessages.clear();
    storeError.reset();
    for (TransferOrderItem &row : orderItems) {
        row.itemError.reset();
        row.batchError.reset();
        row.quantityError.reset();
    }
    if (!selectedStore) {
        storeError = QStringLiteral("Please select a store.");
        errorMessages.append(*storeError);
    }
    // The last row is left out because it is the empty one for typing. Checking it would demand an
    // item name on every order.
    for (qsizetype i = 0; i + 1 < orderItems.size(); ++i) {
        TransferOrderItem &row = orderItems[i];
        const qint64 bulk = wholeOf(row.bulkQuantity);
        const qint64 loose = wholeOf(row.looseQuantity);
        if (row.product.skuID.isEmpty())
            row.itemError = QStringLiteral("Item name is required.");
        if (row.selectedBatches.isEmpty() && (bulk > 0 || loose > 0))
            row.batchError = QStringLiteral("Batch is required.");
        if (bulk < 1 && loose < 1) {
            row.quantityError = QStringLiteral("Quantity is required");
        } else if (!row.selectedBatches.isEmpty()) {
            // The cells may show a quantity the stock refused: never send the earlier batches for it.
            qint64 taken = 0;
            // Example at 10 a pack: batches for 2 packs and 5 loose make 25 units. If the cells
            // were then changed to 40 packs and refused, they ask for 405 with the 5 loose, the
            // sums differ, and the row is marked.
            for (const SelectedBatch &selected : std::as_const(row.selectedBatches))
                taken += selected.quantityBulk * row.product.packSize() + selected.quantityLoose;
            if (taken != qMax<qint64>(0, bulk) * row.product.packSize() + qMax<qint64>(0, loose))
                row.quantityError = kInsufficientStock;
        }
        for (const auto &error : {row.itemError, row.batchError, row.quantityError})
            if (error)
                errorMessages.append(*error);
    }
    // An order that moves nothing is not sent.
    if (errorMessages.isEmpty() && transferLines().isEmpty() && !orderItems.isEmpty()) {
        // This is the case of a grid with only its empty row, which the loop above passes over;
        // the message goes on that row so the user sees where to begin.
        orderItems.first().itemError = QStringLiteral("Item name is required.");
        errorMessages.append(*orderItems.first().itemError);
    }
    return errorMessages.isEmpty();
}

QCoro::Task<void> TransferInventoryProvider::submitOrder(QWidget *context)
{
    // A past transfer shown read-only is never sent again.
    if (isSubmitting || isViewMode)
        co_return;
    const QPointer<TransferInventoryProvider> self(this);
    // The screen can close separately from the provider, so it has its own guard for use after the
    // waits.
    const QPointer<QWidget> screen(context);
    const bool proceed = co_await m_confirmation(context);
    // The state is tested again because it can change while the question is open: another
    // submission may have begun or a past transfer been loaded.
    if (!self || !proceed || isSubmitting || isViewMode)
        co_return;
    if (!validate()) {
        notifyListeners();
        co_return;
    }
    // Set before the request and held until its outcome is handled, so a second press in between
    // returns at the top.
    isSubmitting = true;
    notifyListeners();
    // A store is certain here, since validate() fails without one. The store ID and lines are
    // copied before the wait, so later edits to the rows do not alter what is sent.
    const QString target = selectedStore->storeID;
    const QJsonArray lines = transferLines();
    std::optional<QJsonValue> reply;
    // An exception leaves the reply empty and so takes the failure path below, which also releases
    // isSubmitting.
    try {
        reply = co_await InventoryTransferServices::submitInventoryTransferOrderService(screen, target, lines);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("INVENTORY_TRANSFER: Submission failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Only an explicit "success": true is a transfer; false or missing keeps the order.
    const bool succeeded = reply && reply->toObject().value(QLatin1String("success")).toBool(false);
    if (succeeded) {
        errorMessages.clear();
        showSuccessFlashBar(screen, QStringLiteral("Inventory tranferred successfully."));
        // Only a success empties the grid. After a failure the rows and the store stay, so the
        // user can try again without typing them anew.
        clear_grid();
        fireAndForget(fetchHistory(screen), QStringLiteral("transfer history"));
    } else {
        errorMessages.append(QStringLiteral("Failed to submit order. Please try again."));
        // The general message comes first, followed by the service's own reason when the reply
        // carries one.
        const QString reason = reply ? reply->toObject().value(QLatin1String("error")).toString().trimmed() : QString();
        if (!reason.isEmpty())
            errorMessages.append(reason);
    }
    isSubmitting = false;
    notifyListeners();
}

// Returns to a new, empty order. It also ends the read-only view of a past transfer, and drops the
// cached batches so that the next order works with freshly loaded stock.
void TransferInventoryProvider::clear_grid()
{
    storeError.reset();
    orderItems.clear();
    grandTotal = Money();
    selectedStore.reset();
    storeSearchText.clear();
    storeAddress.clear();
    errorMessages.clear();
    productSuggestions.clear();
    batchesBySku.clear();
    selectedItemIndex.reset();
    isViewMode = false;
    selectedHistoryEntry.reset();
    // Must follow the clearing of the rows, as it puts back the single empty row.
    addItem();
    isHeaderExpanded = true;
    notifyListeners();
    Q_EMIT storeFocusRequested();
}

// ---- history --------------------------------------------------------------------------

QCoro::Task<void> TransferInventoryProvider::fetchHistory(QWidget *context)
{
    const QPointer<TransferInventoryProvider> self(this);
    // Each load takes the next number. If load 5 starts while 4 is waiting, the reply to 4 is
    // dropped below and the loading mark stays on until 5 ends.
    const quint64 request = ++m_historyRequest;
    // Emptied before the request, so entries of the former day are not shown under the new date.
    historyEntries = {};
    isHistoryLoading = true;
    notifyListeners();
    const QString date = historyDayText(historyDate);
    QList<Transfer::HistoryEntry> read;
    // A failed load is logged and leaves the list empty; the loading mark is still taken off
    // below.
    try {
        read = (co_await InventoryTransferServices::getInventoryTransferHistoryService(date, context)).entries;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("INVENTORY_TRANSFER: Error fetching transfer history: ")
                         + QString::fromUtf8(error.what()));
    }
    // A later load (another day, a refresh) owns the list now.
    if (!self || request != m_historyRequest)
        co_return;
    historyEntries = read;
    isHistoryLoading = false;
    notifyListeners();
}

void TransferInventoryProvider::updateTotal()
{
    // Summed anew from all rows instead of adjusted, so the total cannot drift; every change to
    // rows or their batches has to call this before notifying.
    grandTotal = Money();
    for (const TransferOrderItem &row : std::as_const(orderItems))
        grandTotal += row.totalAmount();
}
