/*
 * Saves the add-inventory page's rows as a draft, loads a stored draft back, and fills the page
 * from JSON rows. Both coroutines wait on a service and look at the page again afterwards, since
 * it may be gone by then. Loading ends in setBackendDataToView(), which reads the rows in parallel
 * slices and joins them into the page's list; without a usable draft the page gets one empty row.
 */
#include "inventory/add/controllers/add_inventory_drafts.h"

#include "core/logging/logger.h"
#include "core/utils/json_values.h"
#include "core/utils/parallel_slices.h"
#include "core/views/flash_bar.h"
#include "inventory/add/controllers/add_inventory_submission.h"
#include "inventory/add/models/add_inventory_model.h"
#include "inventory/add/services/add_inventory_services.h"
#include "inventory/controllers/add_inventory_controllers.h"
#include "inventory/controllers/add_inventory_provider.h"

#include <QHash>
#include <QJsonDocument>
#include <QWidget>
#include <optional>
#include <stdexcept>
#include <vector>

namespace InventoryAdd {

namespace {

const QString kInventoryTag = QStringLiteral("INVENTORY  | ");

// Replaces whatever the page showed, so the totals go to zero together with the rows before the
// listeners are told.
void oneEmptyRow(AddInventoryModel &page)
{
    page.setItemsList({InventoryRowData()});
    page.totalQuantityBulk = 0;
    page.totalQuantityLoose = 0;
    page.notifyListeners();
}

} // namespace

QCoro::Task<bool> AddInventoryDrafts::saveInventoryDraft(QPointer<AddInventoryModel> page,
                                                         QPointer<AddInventoryProvider> provider, QWidget *context)
{
    if (!page)
        co_return false;
    // The widget may be destroyed during the wait, so after it only this guarded pointer is used;
    // it then reads as null.
    const QPointer<QWidget> screen(context);
    // The payload is fixed before the wait, so edits made while the request runs are not in the
    // saved draft.
    const QString payload = AddInventorySubmission::arrangeInventoryDataToSubmit(*page).toJsonText();
    const std::optional<QJsonObject> reply = co_await AddInventoryServices::saveInventoryDraftService(payload, context);
    if (!page)
        co_return false;
    const QString draftID = reply ? jsonText(reply->value(QLatin1String("draftID"))) : QString();
    // Without the draft's ID nothing names what was saved: the rows stay editable.
    if (draftID.isEmpty()) {
        Logger::writeLog(kInventoryTag + QStringLiteral(" the draft was not saved"));
        showWarningFlashBar(screen.data(), QStringLiteral("Draft not saved. The rows are kept; try again."));
        co_return false;
    }
    page->currentInventoryDraftID = draftID;
    page->isDraftSaved = true;
    if (provider)
        provider->setIsDraftSaved(true);
    page->notifyListeners();
    showSuccessFlashBar(screen.data(), QStringLiteral("Draft Saved Successfully"));
    co_return true;
}

QCoro::Task<void> AddInventoryDrafts::setDraftDataToView(QPointer<AddInventoryModel> page, QWidget *context)
{
    if (!page)
        co_return;
    const QPointer<QWidget> screen(context);
    page->isDraftSaved = false;
    const std::optional<QJsonObject> reply = co_await AddInventoryServices::getInventoryDraftsService(context);
    if (!page)
        co_return;
    try {
        // Thrown so that a missing reply takes the same way out as a malformed row: log, warning,
        // one empty row.
        if (!reply)
            throw std::runtime_error("no reply");
        const QJsonArray drafts = reply->value(QLatin1String("drafts")).toArray();
        // Only the first draft is used. An empty list gives an empty object, whose missing rows
        // lead to the empty-row branch below without a warning bar.
        const QJsonObject first = drafts.isEmpty() ? QJsonObject() : drafts.first().toObject();
        const QJsonValue rows = first.value(QLatin1String("inventoryData"));
        if (!rows.isArray()) {
            Logger::writeLog(QStringLiteral("No valid inventory drafts found."), true);
            oneEmptyRow(*page);
            co_return;
        }
        // Checked before any row reaches the page, because toObject() would quietly turn a
        // non-record into an empty object and so into a row.
        for (const QJsonValue &row : rows.toArray())
            if (!row.isObject())
                throw std::runtime_error("a row of the draft is not a record");
        page->currentInventoryDraftID = jsonText(first.value(QLatin1String("draftID")));
        Logger::writeLog(QStringLiteral("value is ") + compactJson(*reply), true);
        setBackendDataToView(*page, rows.toArray(), QStringLiteral("draft"));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error fetching inventory drafts: ") + QString::fromUtf8(error.what()), true);
        Logger::writeLog(QStringLiteral("getInventoryDraftsService failed ") + QString::fromUtf8(error.what()));
        showWarningFlashBar(screen.data(), QStringLiteral("Failed to load draft inventory data."));
        oneEmptyRow(*page);
    }
}

void AddInventoryDrafts::setBackendDataToView(AddInventoryModel &page, const QJsonArray &rowMaps,
                                              const QString &source)
{
    Logger::writeLog(kInventoryTag + QStringLiteral(" setting backend data to view called from source: ") + source);
    page.negativeInventoryPopupDismissed = false;
    // A file of many rows repeats a few dates: each distinct text is read once per slice,
    // and the status an expiry gives is worked out once. The rows are read in slices on
    // the pool's threads, each keeping its log lines, and joined in order.
    struct ExpiryStatus {
        QStringList options;
        QString status;
    };
    struct Slice {
        QList<InventoryRowData> rows;
        QList<LogCapture::Line> log;
    };
    constexpr qsizetype kSliceRows = 4096;
    const qsizetype count = rowMaps.size();
    // Rounded up: 10000 rows make 3 slices of 4096, 4096 and 1808, and no rows make none. The
    // vector gets its full size here so that each slice writes its own element and nothing moves
    // under the threads.
    std::vector<Slice> slices(size_t((count + kSliceRows - 1) / kSliceRows));
    inParallelSlices(count, kSliceRows, [&](qsizetype from, qsizetype to) {
        Slice &out = slices[size_t(from / kSliceRows)];
        LogCapture capture;
        InventoryRowData::DateMemo dates;
        // An empty outcome is stored too, so an expiry that gives no status is not tried again for
        // each row that has it.
        QHash<QString, std::optional<ExpiryStatus>> statusOfExpiry;
        out.rows.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            InventoryRowData row = InventoryRowData::fromJson(rowMaps.at(i).toObject(), &dates);
            auto known = statusOfExpiry.constFind(row.expiry);
            if (known == statusOfExpiry.constEnd()) {
                // onChangeExpiry sets a status only for a readable expiry.
                InventoryRowData probe;
                // Cleared first, so a status found after the call can only come from
                // onChangeExpiry().
                probe.status.clear();
                AddInventoryControllers::onChangeExpiry(row.expiry, probe);
                std::optional<ExpiryStatus> outcome;
                if (!probe.status.isEmpty())
                    outcome = ExpiryStatus{probe.statusOptions, probe.status};
                known = statusOfExpiry.insert(row.expiry, outcome);
            }
            // Without an outcome the row keeps the status fromJson() gave it.
            if (*known) {
                row.statusOptions = (*known)->options;
                row.status = (*known)->status;
            }
            out.rows.append(std::move(row));
        }
        out.log = capture.takeLines();
    });
    if (count > 0 && source == QLatin1String("excelUpload"))
        page.isExcelUploaded = true;
    QList<InventoryRowData> rows;
    rows.reserve(count + 1);
    for (Slice &slice : slices) {
        Logger::writeCaptured(slice.log);
        for (InventoryRowData &row : slice.rows)
            rows.append(std::move(row));
    }
    // The trailing empty row is added for zero rows as well, so the list handed to the page is not
    // empty.
    rows.append(InventoryRowData());
    page.setItemsList(std::move(rows));
    // The totals belong to the new list, so this follows setItemsList() and comes before the
    // listeners are told.
    AddInventoryControllers::calculateTotalInventory(page);
    page.notifyListeners();
}

} // namespace InventoryAdd
