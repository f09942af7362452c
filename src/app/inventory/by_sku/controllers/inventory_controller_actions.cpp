// Validation, save, status change, deletion and return of the edit-by-SKU controller.
#include "inventory/by_sku/controllers/inventory_controller.h"

#include "core/calculations/calculation_clock.h"
#include "core/calculations/number_text.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/views/flash_bar.h"
#include "inventory/services/inventory_services.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <exception>
#include <utility>

namespace InventoryBySku {

namespace {

const QString kTag = QStringLiteral("INVENTORY  | ");

// Takes the line without the prefix and puts kTag in front of it, so callers pass only their own
// text.
void log(const QString &line)
{
    Logger::writeLog(kTag + line);
}

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Surrounding blanks are dropped, and text that is no whole number counts as 0: " 12 " gives 12
// and "abc" gives 0. Callers therefore can't tell an unreadable count from a real zero.
qint64 wholeOf(const QString &text)
{
    return NumberText::toWhole(text.trimmed()).value_or(0);
}

// Returns whatever the formatter gives and does not itself say whether the text was a date.
// Callers that need to know pass the result on to dateOf and test isValid().
QString isoDate(const QString &text, const QString &source)
{
    UniversalDateFormatOptions options;
    options.sourceLocation = source;
    return UniversalDateFormatter::format(text, QStringLiteral("yyyy-MM-dd"), options);
}

// Accepts only text laid out as yyyy-MM-dd; anything else, empty text included, gives an invalid
// QDate rather than an error.
QDate dateOf(const QString &iso)
{
    return QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
}

// Clears a flag when the action ends, however it ends.
struct ActionGuard {
    // Refers to a member of the controller, so it may be touched only while the controller exists.
    bool &flag;
    // A share of its own in the controller's life flag, which keeps the bool readable after the
    // controller itself is gone.
    std::shared_ptr<bool> alive;
    // Runs on each co_return and on an exception, so no exit path has to reset the flag by hand.
    // When the controller went away during a wait, the flag's memory went with it and the write is
    // skipped.
    ~ActionGuard()
    {
        if (*alive)
            flag = false;
    }
};

// Codes held in inventoryStatus. validateRow moves new rows between this one and kSellable
// according to the expiry date.
constexpr int kExpired = 3;
constexpr int kSellable = 1;
constexpr int kBeingReturned = 5;
// A deletion is a status change to this code, sent through the same service call as the other
// status changes.
constexpr int kDeleted = 7;

} // namespace

// Collects messages in the member that validationErrors() exposes and returns a copy of them. It
// is more than a check: it can fill in a missing supplier ID and, for a new row, change the
// status, so JSON made from the row before the call may be out of date. An index outside the
// displayed rows gives an empty list, the same answer as a valid row.
QStringList InventoryController::validateRow(qsizetype index)
{
    m_validationErrors.clear();
    if (index < 0 || index >= m_inventoryRows.size())
        return m_validationErrors;
    InventoryEditRowData &row = *m_inventoryRows.at(index);
    // Messages count rows from 1, so index 0 is reported as row 1.
    const QString n = QString::number(index + 1);
    QStringList &errors = m_validationErrors;

    // A name without an ID is looked up once more among the loaded suppliers. The name must match
    // exactly, and the search ends at the first match even if that entry has no ID.
    if (!row.supplierName.trimmed().isEmpty() && row.supplierID.trimmed().isEmpty()) {
        log(QStringLiteral("Supplier name provided but ID missing - attempting to find supplier: ") + row.supplierName);
        for (const QJsonObject &supplier : std::as_const(m_allSuppliers))
            if (NumberText::textOf(supplier.value(QLatin1String("entityName"))) == row.supplierName) {
                const QString id = NumberText::textOf(supplier.value(QLatin1String("supplierID")));
                if (!id.isEmpty()) {
                    row.supplierID = id;
                    log(QStringLiteral("Found supplier by name during validation: ") + id);
                }
                break;
            }
    }
    if (row.batchNo.trimmed().isEmpty())
        errors.append(QStringLiteral("Batch Number is required in row ") + n + QLatin1Char('.'));
    // The purchase date is optional; only text that can't be turned into a date is reported.
    if (!row.purchaseDate.isEmpty()
        && !dateOf(isoDate(row.purchaseDate, QStringLiteral("inventory_controller_validate_purchase_") + n)).isValid()) {
        log(QStringLiteral("Failed to validate purchase date: ") + row.purchaseDate
            + QStringLiteral(", error: not a date"));
        errors.append(QStringLiteral("Invalid Purchase Date format in row ") + n + QLatin1Char('.'));
    }
    // Blank and non-positive values get different messages. Text that is no number counts as 0 and
    // so falls under the second one.
    if (row.mrp.trimmed().isEmpty())
        errors.append(QStringLiteral("MRP is required in row ") + n + QLatin1Char('.'));
    else if (NumberText::toDouble(row.mrp).value_or(0.0) <= 0)
        errors.append(QStringLiteral("MRP should be greater than 0 in row ") + n + QLatin1Char('.'));
    // Either count is enough: 0 packs with 5 loose passes, 0 with 0 fails. The first message
    // appears only when both fields are blank.
    if (row.quantity.trimmed().isEmpty() && row.tablets.trimmed().isEmpty())
        errors.append(QStringLiteral("Quantity is required in row ") + n + QLatin1Char('.'));
    else if (NumberText::toDouble(row.quantity).value_or(0.0) <= 0 && NumberText::toDouble(row.tablets).value_or(0.0) <= 0)
        errors.append(QStringLiteral("Quantity Bulk or Quantity Loose should be greater than 0 in row ") + n
                      + QLatin1Char('.'));
    // Zero is accepted, as for free stock. Unreadable text gets the same message as a negative
    // price.
    const std::optional<double> price = NumberText::toDouble(row.effectivePurchasePrice);
    if (!price || *price < 0)
        errors.append(QStringLiteral("Effective Purchase Price should not be negative in row ") + n + QLatin1Char('.'));
    // Only readability is checked, so a negative margin passes.
    if (!NumberText::toDouble(row.margin))
        errors.append(QStringLiteral("Invalid margin value in row ") + n + QLatin1Char('.'));

    log(QStringLiteral("Expiry validation - Category: \"") + row.category + QStringLiteral("\", ExpDate: \"")
        + row.expDate + QLatin1Char('"'));
    // The expiry rules come last because the branches below return early; messages gathered above
    // are kept in each case.
    if (!isExpiryExempt(row.category) && row.expDate.isEmpty()) {
        errors.append(QStringLiteral("Expiry date is required in row ") + n);
        return errors;
    }
    // Only exempt categories get here without a date. There is nothing to compare, so the status
    // stays as it is.
    if (row.expDate.isEmpty())
        return errors;
    const QDate expiry = dateOf(isoDate(row.expDate, QStringLiteral("inventory_controller_validate_expiry_") + n));
    if (!expiry.isValid()) {
        log(QStringLiteral("Failed to validate expiry date: ") + row.expDate + QStringLiteral(", error: not a date"));
        errors.append(QStringLiteral("Invalid Expiry Date format in row ") + n + QLatin1Char('.'));
        return errors;
    }
    // An expiry of today counts as past.
    const bool past = expiry <= CalculationClock::today();
    // A stored batch is never switched to Expired silently: the user is told to change the status.
    // New rows go on to the automatic switch below.
    if (!row.isNewRow) {
        if (past && row.inventoryStatus != kExpired)
            errors.append(QStringLiteral("Item has expired in row ") + n + QStringLiteral(". Please change status to Expired."));
        return errors;
    }
    // For a new row the date decides: a past expiry sets 3, and a row at 3 whose date is now in
    // the future goes back to 1. Other statuses with a future date are kept.
    if (past)
        row.inventoryStatus = kExpired;
    else if (row.inventoryStatus == kExpired)
        row.inventoryStatus = kSellable;
    return errors;
}

// Works on the record in place and leaves the row it came from alone, so a caller that wants the
// new dates in the row must copy them back, as saveRow does.
void InventoryController::processDateFields(QJsonObject &record)
{
    const auto dateText = [&record](const char *key) { return NumberText::textOf(record.value(QLatin1String(key))); };
    log(QStringLiteral("Processing date fields - Purchase: ") + dateText("purchaseDate") + QStringLiteral(", Expiry: ")
        + dateText("expDate"));
    const auto rewrite = [&record](const QString &key, const QString &source, const QString &done) {
        const QString old = NumberText::textOf(record.value(key));
        // An empty date stays as it is and is never passed to the formatter.
        if (old.isEmpty())
            return;
        const QString now = isoDate(old, source);
        record.insert(key, now);
        log(done + old + QStringLiteral(" -> ") + now);
    };
    rewrite(QStringLiteral("purchaseDate"), QStringLiteral("inventory_controller_save_purchase_date"),
            QStringLiteral("Purchase date processed: "));
    rewrite(QStringLiteral("expDate"), QStringLiteral("inventory_controller_save_expiry_date"),
            QStringLiteral("Expiry date processed: "));
    log(QStringLiteral("Date processing complete - Purchase: ") + dateText("purchaseDate") + QStringLiteral(", Expiry: ")
        + dateText("expDate"));
}

// Normalises the dates, validates, posts, moves the totals by the difference, then reloads the
// rows. The order matters: validation reads the rewritten dates, and the totals need the old
// original counts before these are overwritten. Failures and refusals give false.
QCoro::Task<bool> InventoryController::saveRow(qsizetype index)
{
    if (index < 0 || index >= m_inventoryRows.size())
        co_return false;
    // A second save, status change or deletion while one waits for the server would
    // post the same batch twice.
    if (m_actionRunning) {
        log(QStringLiteral("Save ignored: another change is waiting for the server"));
        co_return false;
    }
    // The controller can be destroyed during any co_await, so the flag is held by the coroutine
    // itself and checked after each wait before a member is used.
    const std::shared_ptr<bool> alive = m_alive;
    m_actionRunning = true;
    // Created only after the check above; a refused call must not clear the flag of the action
    // that is still running.
    const ActionGuard guard{m_actionRunning, alive};
    // Holding the shared pointer keeps this row usable after the reload has replaced the lists.
    const RowPtr row = m_inventoryRows.at(index);
    setLoading(true);
    try {
        // A blank loose count is stored as 0, so the record carries a number.
        if (row->tablets.isEmpty())
            row->tablets = QStringLiteral("0");
        QJsonObject record = row->toJson();
        processDateFields(record);
        // The dates were rewritten only in the record; validateRow and the second toJson read the
        // row.
        row->purchaseDate = NumberText::textOf(record.value(QLatin1String("purchaseDate")));
        row->expDate = NumberText::textOf(record.value(QLatin1String("expDate")));
        if (!validateRow(index).isEmpty()) {
            setLoading(false);
            co_return false;
        }
        // Built again because validateRow may have set the supplier ID or the status since the
        // first record was made.
        record = row->toJson();
        const bool wasNew = row->isNewRow;
        std::optional<QString> savedID;
        if (wasNew) {
            // Saved only once the server gave the batch's ID, directly or after the
            // adjustment dialog; a dismissed dialog or a failure leaves the row new.
            savedID = co_await InventoryServices::reviewNegativeInventory(record, m_context);
            if (!*alive)
                co_return false;
            if (!savedID || savedID->isEmpty()) {
                setLoading(false);
                co_return false;
            }
            row->inventoryID = *savedID;
            showSuccessFlashBar(m_context, QStringLiteral("New inventory added successfully"));
        } else {
            QJsonArray rows;
            rows.append(record);
            // An empty result means the edit was not stored; the row then keeps its edits and its
            // old original counts.
            savedID = co_await InventoryServices::editInventory(rows, QJsonArray(), m_context);
            if (!*alive)
                co_return false;
            if (!savedID) {
                setLoading(false);
                co_return false;
            }
            showSuccessFlashBar(m_context, QStringLiteral("Inventory updated successfully"));
        }
        // Must come before the unsaved rows are collected below, or this row would be appended
        // next to its own reloaded copy.
        row->isNewRow = false;
        row->saved = true;
        row->editorVisibility = row->supplierEditorVisibility = row->purchaseDateEditorVisibility = false;

        const qint64 q = wholeOf(row->quantity);
        const qint64 l = wholeOf(row->tablets);
        const bool shown = isShownStatus(row->inventoryStatus);
        // For a status the grid does not show, the totals are not shifted here; they are left to
        // the reload.
        if (shown) {
            setPendingFocus(row->inventoryID, true);
            // Totals that are no whole numbers come with the reload below.
            shiftTotal(m_inventoryItems.totalQuantity, q - row->originalQuantity);
            shiftTotal(m_inventoryItems.totalTablets, l - row->originalTablets);
            tellChanged();
        }
        // The saved counts become the new baseline. After 10 to 12, a later edit to 15 then shifts
        // the total by 3, not 5.
        row->originalQuantity = q;
        row->originalTablets = l;
        row->originalInventoryStatus = row->inventoryStatus;
        calculateTotalValues();
        createSupplierFilterSuggestions();

        // Rows the server doesn't know yet would be lost when the reload replaces the lists, so
        // they are set aside first.
        QList<RowPtr> unsaved;
        for (const RowPtr &other : std::as_const(m_inventoryRows))
            if (other->isNewRow && !other->saved)
                unsaved.append(other);
        const bool replaced = co_await fetchInventoryBySkuID();
        // The batch is already stored at this point, so the result is true even though the
        // controller has gone.
        if (!*alive)
            co_return true;
        // Put back only if this load replaced the lists; after an overtaken reply they could
        // otherwise be listed twice.
        if (replaced) {
            for (const RowPtr &other : std::as_const(unsaved)) {
                m_inventoryRows.append(other);
                m_unfilteredRows.append(other);
            }
        }
        // Matched by ID and not by pointer, because the reload may hold the same batch in a
        // different row object.
        if (!shown) {
            const QString id = row->inventoryID;
            const auto sameBatch = [&id](const RowPtr &r) { return r->inventoryID == id; };
            m_inventoryRows.removeIf(sameBatch);
            m_unfilteredRows.removeIf(sameBatch);
        }
        calculateTotalValues();
        createSupplierFilterSuggestions();
        tellChanged();
        notifyListeners();
        setLoading(false);
        co_return true;
    } catch (const std::exception &error) {
        if (!*alive)
            co_return false;
        log(QStringLiteral("Error saving row: ") + what(error));
    }
    // Reached only after an exception, since the other paths have returned by now.
    setLoading(false);
    co_return false;
}

// Sends the ticked rows with the new status and changes the displayed rows only after the server
// accepts. The result is false when nothing was ticked, when the server refused and when an
// exception was caught.
QCoro::Task<bool> InventoryController::updateMultipleInventoryStatus(QString statusText)
{
    if (m_actionRunning) {
        log(QStringLiteral("Status change ignored: another change is waiting for the server"));
        co_return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_actionRunning = true;
    const ActionGuard guard{m_actionRunning, alive};
    setLoading(true);
    bool done = false;
    try {
        // The text carries the numeric status code, not its label.
        const int code = int(NumberText::toWhole(statusText.trimmed()).value_or(1));
        // The rows sent are remembered, since ticks may change during the wait and the reply
        // concerns only these.
        QList<RowPtr> ticked;
        QJsonArray records;
        for (const RowPtr &row : std::as_const(m_inventoryRows))
            if (row->checkBox) {
                ticked.append(row);
                // The status is set on a copy, so a refused change leaves nothing to undo in the
                // grid.
                InventoryEditRowData changed = *row;
                changed.inventoryStatus = code;
                records.append(changed.toJson());
            }
        if (!records.isEmpty()) {
            const auto reply = co_await InventoryServices::changeInventoryStatus(records, m_context);
            if (!*alive)
                co_return false;
            // The grid shows the new status only once the server holds it.
            if (reply) {
                for (const RowPtr &row : std::as_const(ticked))
                    row->inventoryStatus = code;
                calculateTotalValues();
                tellChanged();
                done = true;
            } else {
                showWarningFlashBar(m_context, QStringLiteral("The status could not be changed. Please try again."));
            }
        }
    } catch (const std::exception &error) {
        if (!*alive)
            co_return false;
        log(QStringLiteral("Error updating multiple inventory status: ") + what(error));
    }
    setLoading(false);
    co_return done;
}

// Follows the same pattern as the status change, but reports progress through isDeleting. Accepted
// rows leave the grid at once, and the totals are reduced locally without a reload where possible.
QCoro::Task<bool> InventoryController::deleteSelectedItems()
{
    if (m_actionRunning) {
        log(QStringLiteral("Deletion ignored: another change is waiting for the server"));
        co_return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_actionRunning = true;
    const ActionGuard guard{m_actionRunning, alive};
    m_isDeleting = true;
    notifyListeners();
    bool done = false;
    try {
        QList<RowPtr> ticked;
        QJsonArray records;
        for (const RowPtr &row : std::as_const(m_inventoryRows))
            if (row->checkBox) {
                ticked.append(row);
                // A copy again: the displayed row must keep its real status in case the server
                // refuses.
                InventoryEditRowData deleted = *row;
                deleted.inventoryStatus = kDeleted;
                records.append(deleted.toJson());
            }
        if (!records.isEmpty()) {
            const auto reply = co_await InventoryServices::changeInventoryStatus(records, m_context);
            if (!*alive)
                co_return false;
            if (reply) {
                // Summed over all the batches so each total moves once. Deleting 10 packs with 3
                // loose and 5 packs with 0 loose shifts the totals by -15 and -3.
                qint64 packs = 0;
                qint64 loose = 0;
                for (auto it = ticked.crbegin(); it != ticked.crend(); ++it) {
                    (*it)->inventoryStatus = kDeleted;
                    packs += wholeOf((*it)->quantity);
                    loose += wholeOf((*it)->tablets);
                    removeRow(*it);
                }
                // The single & is deliberate in effect: both calls run, whereas && would skip the
                // loose total when the pack total is no whole number.
                const bool wholeTotals = shiftTotal(m_inventoryItems.totalQuantity, -packs)
                                         & shiftTotal(m_inventoryItems.totalTablets, -loose);
                createSupplierFilterSuggestions();
                calculateTotalValues();
                tellChanged();
                done = true;
                // Totals that are no whole numbers come from the server.
                if (!wholeTotals) {
                    co_await fetchInventoryBySkuID();
                    // The deletion has been accepted, so losing the controller during this reload
                    // doesn't turn the result to false.
                    if (!*alive)
                        co_return true;
                    calculateTotalValues();
                    tellChanged();
                }
            } else {
                showWarningFlashBar(m_context, QStringLiteral("The batches could not be deleted. Please try again."));
            }
        }
    } catch (const std::exception &error) {
        if (!*alive)
            co_return false;
        log(QStringLiteral("Error deleting inventory: ") + what(error));
    }
    // Reached after success, refusal, an empty selection or an exception, so the deleting state
    // doesn't outlast the call.
    m_isDeleting = false;
    notifyListeners();
    co_return done;
}

// Builds the body from the row's current fields without changing it. The items array always holds
// one entry, and only whole packs are counted.
QJsonObject InventoryController::returnRequest(const InventoryEditRowData &row, qint64 packs)
{
    const QJsonObject item{{QStringLiteral("inventoryID"), row.inventoryID},
                           {QStringLiteral("supplierID"), row.supplierID},
                           {QStringLiteral("skuName"), row.skuName},
                           {QStringLiteral("quantityReturning"), packs},
                           {QStringLiteral("skuID"), row.skuID},
                           {QStringLiteral("batchNo"), row.batchNo}};
    return QJsonObject{{QStringLiteral("items"), QJsonArray{item}}};
}

// Splits a batch after the server accepts: the returned packs become a row of their own and the
// rest stays. Returning 4 of 10 packs leaves 6 in the row and adds a row with 4 packs and 0 loose.
// Amounts that are unreadable, not positive or above the packs in stock are refused before any
// request.
QCoro::Task<bool> InventoryController::handleReturn(RowPtr row, QString quantityText)
{
    if (!row)
        co_return false;
    const qint64 n = wholeOf(quantityText);
    if (n <= 0)
        co_return false;
    const qint64 available = wholeOf(row->quantity);
    if (available < n)
        co_return false;
    if (m_actionRunning) {
        log(QStringLiteral("Return ignored: another change is waiting for the server"));
        co_return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_actionRunning = true;
    const ActionGuard guard{m_actionRunning, alive};
    try {
        const bool accepted = co_await InventoryServices::updateReturnListBatch(returnRequest(*row, n), m_context);
        if (!*alive)
            co_return false;
        log(QStringLiteral("Return response: ") + (accepted ? QStringLiteral("true") : QStringLiteral("false")));
        if (!accepted) {
            log(QStringLiteral("Return failed"));
            co_return false;
        }
        // Going through JSON gives an independent row, so edits to one don't show in the other.
        // The counts, status and editor flags are then set explicitly.
        auto copy = std::make_shared<InventoryEditRowData>(InventoryEditRowData::fromJson(row->toJson()));
        copy->quantity = QString::number(n);
        copy->tablets = QStringLiteral("0");
        copy->originalQuantity = n;
        copy->originalTablets = 0;
        copy->inventoryStatus = copy->originalInventoryStatus = kBeingReturned;
        copy->saved = true;
        copy->isNewRow = false;
        copy->editorVisibility = copy->supplierEditorVisibility = copy->purchaseDateEditorVisibility = false;
        copy->checkBox = false;
        // Quantity and original quantity move together, so a later save of this row doesn't count
        // the return as a stock change. The SKU totals stay untouched, as 6 and 4 still make 10.
        row->quantity = QString::number(available - n);
        row->originalQuantity = available - n;
        // Both lists get the same row object, so it is still there when the displayed rows are
        // rebuilt from the unfiltered ones.
        m_inventoryRows.append(copy);
        m_unfilteredRows.append(copy);
        calculateTotalValues();
        tellChanged();
        notifyListeners();
        log(QStringLiteral("Return successful, returning true"));
        co_return true;
    } catch (const std::exception &error) {
        if (!*alive)
            co_return false;
        log(QStringLiteral("Error handling return: ") + what(error));
    }
    co_return false;
}

} // namespace InventoryBySku
