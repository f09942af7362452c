/*
 * Loads purchase data from one of five sources into the invoice page. A load first normalises the
 * record into a header and lines, fills the page's header fields, may ask for the supplier's last
 * discounts, then builds rows, totals and margins and puts them into the provider in one go. Small
 * loads build in place on the UI thread; large ones do the heavy steps on the pool, working on
 * copies only. Providers are touched on the UI thread alone, and after each wait a load checks
 * that it is still the latest before it writes.
 */
#include "purchase/controllers/purchase_data_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/utils/parallel_slices.h"
#include "purchase/controllers/purchase_data_normalize_util.h"
#include "purchase/controllers/purchase_invoice_calculation.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/services/purchase_services.h"

#include <QCoroFuture>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr auto kRowsForm = PurchaseDataNormalizeUtil::LineForm::ForRows;

QString textOf(const QJsonObject &map, const char *key)
{
    return jsonText(map.value(QLatin1String(key)));
}

// Holds only for a string with nothing in it; a missing or null value is not an empty text.
// Callers that want missing values too test for them separately.
bool isEmptyText(const QJsonValue &value)
{
    return value.isString() && value.toString().isEmpty();
}

// Afterwards the line has all four keys: what the source lacks or holds as null becomes an empty
// text.
void copyDiscounts(QJsonObject &line, const QJsonObject &from)
{
    for (const char *key : {"regBD", "preBD", "preLD", "regLD"}) {
        const QJsonValue value = from.value(QLatin1String(key));
        line.insert(QLatin1String(key), value.isUndefined() || value.isNull() ? QJsonValue(QString()) : value);
    }
}

// Accepts a number or a text that reads as one; other kinds of value give no margin rather than 0.
std::optional<double> marginOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return NumberText::toDouble(value.toString());
    return std::nullopt;
}

using Source = PurchaseDataNormalizeUtil::Source;

// An unknown source gives no value, which makes the load clear the page, log the name and stop.
std::optional<Source> sourceOf(const QString &source)
{
    if (source == PurchaseDataController::kAiUpload)
        return Source::AiUpload;
    if (source == PurchaseDataController::kDraftUpload)
        return Source::Draft;
    if (source == PurchaseDataController::kExcelUpload)
        return Source::Excel;
    if (source == PurchaseDataController::kNotInserted)
        return Source::NotInserted;
    if (source == PurchaseDataController::kEditPurchase)
        return Source::Edit;
    return std::nullopt;
}

QJsonObject normalizedHeader(Source source, QJsonObject record)
{
    // The header reads none of the lines.
    record.remove(QLatin1String("line_items"));
    // Taking the lines out of this copy keeps the header pass from normalising them as well; they
    // are done one by one in normalize.
    record.remove(QLatin1String("itemizedItems"));
    QJsonObject normalized;
    switch (source) {
    case Source::AiUpload:
        normalized = PurchaseDataNormalizeUtil::normalizeAiUploadData(record, kRowsForm);
        break;
    case Source::Draft:
        normalized = PurchaseDataNormalizeUtil::normalizeDraftData(record, kRowsForm);
        break;
    case Source::Edit:
        normalized = PurchaseDataNormalizeUtil::normalizeEditPurchaseData(record, kRowsForm);
        break;
    // These two bring no header, so an empty object is returned.
    case Source::Excel:
    case Source::NotInserted:
        break;
    }
    return normalized.value(QLatin1String("invoiceData")).toObject();
}

// The normalised purchase: its header and its lines, each line normalised alone
// (in slices over the pool when `slice` is below their count).
struct Normalized {
    QJsonObject header;
    QList<QJsonObject> lines;
};

Normalized normalize(Source source, const QJsonObject &record, const QJsonValue &data, qsizetype slice)
{
    Normalized out;
    out.header = normalizedHeader(source, record);
    // A bare array is taken as the lines themselves; otherwise the key depends on the source. The
    // line count in setBackendDataToView makes the same choice and has to stay in step with this
    // one.
    const QJsonArray input = data.isArray()                 ? data.toArray()
                             : source == Source::Edit       ? record.value(QLatin1String("itemizedItems")).toArray()
                                                            : record.value(QLatin1String("line_items")).toArray();
    // Limits the step to 1 up to the line count, so the division below is valid for empty input
    // too. For 10000 lines and a slice of 4096 there are (10000 + 4095) / 4096 = 3 parts, the last
    // with 1808 lines.
    const qsizetype step = std::clamp<qsizetype>(slice, 1, std::max<qsizetype>(1, input.size()));
    std::vector<QList<QJsonObject>> parts(static_cast<size_t>((input.size() + step - 1) / step));
    // Each slice writes only to its own part, found from its start index, and the parts are sized
    // beforehand, so no lock is needed.
    inParallelSlices(input.size(), step, [&](qsizetype from, qsizetype to) {
        QList<QJsonObject> &lines = parts[size_t(from / step)];
        lines.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            lines.append(PurchaseDataNormalizeUtil::normalizeLine(input.at(i).toObject(), source, kRowsForm));
    });
    out.lines.reserve(input.size());
    // Joining the parts by index restores the line order, whichever slice finished first.
    for (QList<QJsonObject> &part : parts)
        out.lines.append(std::move(part));
    return out;
}

QJsonArray arrayOf(const QList<QJsonObject> &lines)
{
    QJsonArray array;
    for (const QJsonObject &line : lines)
        array.append(line);
    return array;
}

// A large value is let go on a worker, not on the UI thread.
template <class T>
void dropOffThread(T &&value)
{
    // Assigning an empty value inside the task frees the data on the worker, rather than wherever
    // the task object is destroyed. Dropping the future does not wait for the task.
    QFuture<void> dropping = QtConcurrent::run([held = std::move(value)]() mutable { held = std::decay_t<T>(); });
    Q_UNUSED(dropping);
}

// Lines per slice in a large load: up to 4096 lines make one slice, 4097 make two.
constexpr qsizetype kSliceLines = 4096;

// What buildRows brings back to the UI thread. It is plain data, with no link to the providers, so
// it can be made on any thread; the log stays empty unless capturing was asked for.
struct Built {
    QList<PurchaseInvoiceRowData> rows;
    PurchaseInvoiceCalculation::Totals totals;
    bool marginFlag = false;
    QList<std::pair<QString, double>> margins;
    QList<LogCapture::Line> log;
};

} // namespace

PurchaseDataController::PurchaseDataController(PurchaseInvoiceProvider *provider, PurchaseItemProvider *items)
    : m_provider(provider), m_items(items)
{
}

// Fills in discounts only where regBD is missing or an empty text; any other value, null included,
// counts as given and leaves the line untouched. The quantities are split only when there is a
// latest entry to take the ratio from.
void PurchaseDataController::checkDiscountValuesAndSet(QJsonObject &line, const QJsonObject &latestEntry,
                                                       bool splitQuantities)
{
    const QJsonValue regBD = line.value(QLatin1String("regBD"));
    if (!(regBD.isUndefined() || isEmptyText(regBD)))
        return;
    if (latestEntry.isEmpty()) {
        // With no earlier purchase the line is copied from itself, which turns missing discounts
        // into empty texts. The copy keeps the source steady while the line is being written.
        copyDiscounts(line, QJsonObject(line));
        return;
    }
    copyDiscounts(line, latestEntry);
    if (!splitQuantities)
        return;
    const QList<double> split = PriceCalculationFunctions::calculateFreePaidQuantityRatio(
        line.value(QLatin1String("purchasedQuantity")).toVariant(),
        latestEntry.value(QLatin1String("purchasedQuantity")).toVariant(),
        latestEntry.value(QLatin1String("freeQuantity")).toVariant());
    // Any result other than a paid and free pair leaves the quantities as they came.
    if (split.size() != 2)
        return;
    // Stored as text with at least one decimal, so a paid share of 10 becomes "10.0".
    line.insert(QStringLiteral("purchasedQuantity"), NumberText::shortestWithFraction(split.at(0)));
    line.insert(QStringLiteral("freeQuantity"), NumberText::shortestWithFraction(split.at(1)));
}

namespace {

// Steps over copies, for any thread: the margins the lines carry, the rows in line
// order (sliced over the pool when `slice` is below the count) and their totals.
Built buildRows(const QList<QJsonObject> &lines, const QJsonArray &latest, bool aux, bool splitQuantities,
                qsizetype slice, bool captureLog)
{
    Built built;
    // One line with a margin is enough to set the flag for the whole load, and the caller then
    // fetches no margins.
    for (const QJsonObject &line : lines) {
        const QJsonValue margin = line.value(QLatin1String("lastMargin"));
        built.marginFlag |= !margin.isUndefined() && !margin.isNull();
    }
    if (built.marginFlag) {
        for (const QJsonObject &line : lines) {
            const QString skuID = textOf(line, "skuID");
            if (skuID.isEmpty())
                continue;
            // Pairs stay in line order and may repeat a SKU; the caller inserts them in that
            // order, so the last one wins.
            if (const std::optional<double> margin = marginOf(line.value(QLatin1String("lastMargin"))))
                built.margins.append({skuID, *margin});
        }
    }
    // The first latest-purchase entry of each SKU.
    QHash<QString, QJsonObject> latestBySku;
    for (const QJsonValue &candidate : latest) {
        const QJsonObject entry = candidate.toObject();
        const QString skuID = textOf(entry, "skuID");
        // Without this test a later entry would replace the first one.
        if (!latestBySku.contains(skuID))
            latestBySku.insert(skuID, entry);
    }
    const qsizetype count = lines.size();
    // At least 1, so an empty load divides cleanly and ends with no slices.
    const qsizetype step = std::max<qsizetype>(1, slice);
    const qsizetype slices = (count + step - 1) / step;
    std::vector<QList<PurchaseInvoiceRowData>> parts(static_cast<size_t>(slices));
    // A line's own log lines: those of its quantity split, then those of turning its
    // expiry into a cell. Each slice turns each distinct expiry once, as the one pass
    // does for the whole load; the merge keeps only the first line's lines of each.
    struct LineLog {
        QList<LogCapture::Line> split;
        QList<LogCapture::Line> expiry;
        QString expiryText;
    };
    std::vector<QList<LineLog>> logs(static_cast<size_t>(slices));
    // The lines, the latest entries and the flags are only read here; each slice writes to its own
    // rows and logs, which are joined after the call returns.
    inParallelSlices(count, step, [&](qsizetype from, qsizetype to) {
        QList<PurchaseInvoiceRowData> &out = parts[size_t(from / step)];
        QList<LineLog> &lineLogs = logs[size_t(from / step)];
        out.reserve(to - from);
        // Local to the slice, so threads share no cache. An expiry found in two slices is
        // converted in both, which is why its log lines are thinned out below.
        QHash<QString, QString> expiryCells;
        for (qsizetype i = from; i < to; ++i) {
            QJsonObject line = lines.at(i);
            // A SKU without an earlier purchase gives an empty object, which the discount check
            // treats as no latest entry.
            const QJsonObject &latestEntry =
                latestBySku.isEmpty() ? QJsonObject() : latestBySku.value(textOf(line, "skuID"));
            // Without capturing, messages go straight to the log; this is the path of a small load
            // on the UI thread.
            if (!captureLog) {
                PurchaseDataController::checkDiscountValuesAndSet(line, latestEntry, splitQuantities);
                out.append(PurchaseInvoiceRowData::fromJson(line, aux, expiryCells));
                continue;
            }
            LineLog log;
            {
                // Two captures keep the kinds apart: split messages are kept for every line that
                // has them, expiry messages only once per expiry text.
                LogCapture capture;
                PurchaseDataController::checkDiscountValuesAndSet(line, latestEntry, splitQuantities);
                log.split = capture.takeLines();
            }
            {
                LogCapture capture;
                out.append(PurchaseInvoiceRowData::fromJson(line, aux, expiryCells));
                log.expiry = capture.takeLines();
            }
            // Lines that logged nothing leave no record, which keeps the list short for a large
            // load.
            if (log.split.isEmpty() && log.expiry.isEmpty())
                continue;
            // Remembers the text behind the messages, so the merge can recognise the same expiry
            // coming from another slice.
            if (!log.expiry.isEmpty()) {
                const QJsonValue expiry = line.value(QLatin1String("expiry"));
                log.expiryText = expiry.isString() ? expiry.toString() : jsonText(expiry);
            }
            lineLogs.append(std::move(log));
        }
    });
    // The extra place is for the blank row that the caller appends, so that append need not move
    // the whole list.
    built.rows.reserve(count + 1);
    QSet<QString> expiriesLogged;
    for (size_t i = 0; i < parts.size(); ++i) {
        built.rows.append(std::move(parts[i]));
        for (LineLog &log : logs[i]) {
            built.log.append(std::move(log.split));
            // If "12/26" is first met in slice 0 and again in slice 1, both have logged its
            // conversion, but only the messages from slice 0 are kept.
            if (!log.expiry.isEmpty() && !expiriesLogged.contains(log.expiryText)) {
                expiriesLogged.insert(log.expiryText);
                built.log.append(std::move(log.expiry));
            }
        }
    }
    // Needs the joined rows, and is done here so that a large load sums up on the worker as well.
    built.totals = PurchaseInvoiceCalculation::computeInvoiceInSlices(built.rows, aux, false, slice);
    return built;
}

} // namespace

// The data and source are taken by value because the coroutine goes on after its caller's own
// objects may be gone. The steps depend on their order: the load number comes first, header and
// aux flag before the rows, and rows and totals before the blank row.
QCoro::Task<void> PurchaseDataController::setBackendDataToView(QJsonValue data, QString source, QWidget *context,
                                                               bool openedFromSidePanel)
{
    Logger::writeLog(QStringLiteral("PURCHASE   | ") + QStringLiteral(" setting backend data to view called from source: ")
                     + source);
    // Guarded pointers turn null when their object is deleted, which can happen during any of the
    // waits below.
    const QPointer<PurchaseInvoiceProvider> provider = m_provider;
    const QPointer<PurchaseItemProvider> items = m_items;
    const QPointer<QWidget> screen = context;
    // The controller may be a temporary that ends at the first wait.
    const SupplierChoice choice = m_supplierChoice;
    const qsizetype offThreadFrom = m_offThreadFrom;
    if (!provider)
        co_return;
    // Takes a number for this load. A later load takes a newer one, and this one then drops its
    // result at the next check.
    const quint64 load = provider->startRowsLoad();
    const bool excel = source == kExcelUpload;
    const std::optional<PurchaseDataNormalizeUtil::Source> kind = sourceOf(source);
    if (!kind) {
        // The load number has already been taken, so an earlier load still waiting will not fill
        // the page cleared here.
        provider->clearAllData(false, false);
        Logger::writeLog(QStringLiteral("PURCHASE   |  unknown source of purchase data: ") + source);
        co_return;
    }
    // The two keys read straight from a record, before its lines may go to a worker.
    QJsonObject record = data.toObject();
    const bool recordAux = record.value(QLatin1String("isAux")).toBool(false);
    // Read now because the record is moved away in a large load. A bare array has no costs, and
    // the page's list is then left alone.
    const QJsonValue costs = data.isObject() ? record.value(QLatin1String("additionalCosts")) : QJsonValue();
    // Counts the same list that normalize will read, to decide between the UI thread and the pool.
    const qsizetype lineCount = data.isArray() ? data.toArray().size()
                                               : record.value(QLatin1String(*kind == Source::Edit
                                                                                ? "itemizedItems"
                                                                                : "line_items"))
                                                     .toArray()
                                                     .size();
    // A large load is built on the pool's threads, its log lines written here afterwards
    // in order; a small one stays in one turn of the UI thread.
    const bool offThread = lineCount >= offThreadFrom;
    // The page shows itself loading meanwhile (a file import shows its own flag).
    const bool showLoading = offThread && !excel;

    // An Excel file brings lines but no header, so the supplier and invoice fields already on the
    // page are kept.
    if (!excel)
        provider->clearAllData(false, false);
    if (openedFromSidePanel)
        provider->setLoadingFromSidePanel(true);
    if (showLoading)
        provider->setIsSearchLoading(true);

    Normalized normalizedData;
    if (offThread) {
        // The input goes to the worker and is let go there; the result comes back through
        // `out`, not the future, whose own copy would keep it shared.
        const auto out = std::make_shared<Normalized>();
        // Moving the record and list in leaves no second owner on the UI thread, so resetting them
        // inside the task can free their memory there.
        QFuture<void> normalizing =
            QtConcurrent::run([out, input = std::move(record), list = std::move(data), kind = *kind]() mutable {
                *out = normalize(kind, input, list, kSliceLines);
                input = QJsonObject();
                list = QJsonValue();
            });
        co_await normalizing;
        normalizedData = std::move(*out);
        // The page may have closed or a newer load started during the wait; this load must not
        // write then, and its lines are released on a worker.
        if (!provider || !provider->isLatestRowsLoad(load)) {
            dropOffThread(std::move(normalizedData.lines));
            co_return;
        }
    } else {
        // The slice equals the line count, so the work is a single slice; normalize raises 0 to 1
        // for an empty load.
        normalizedData = normalize(*kind, record, data, lineCount);
    }
    // Used only up to the next wait; after that the code returns to the guarded pointer, which can
    // be tested.
    PurchaseInvoiceProvider &invoice = *provider;
    if (*kind == Source::Edit) {
        // Set before the rows are built, since their calculation reads the aux flag back from the
        // provider.
        invoice.setIsPurchaseEdit(true);
        invoice.setIsAux(recordAux);
        invoice.setIsAuxOriginal(recordAux);
    }
    const QJsonObject header = std::move(normalizedData.header);
    QList<QJsonObject> lines = std::move(normalizedData.lines);

    if (!excel) {
        // Starts from the supplier now selected and replaces its ID; the address and contact
        // fields follow only if the ID is found in the known list.
        SupplierSearchModel supplier = invoice.selectedSupplier();
        supplier.supplierID = textOf(header, "supplierID");
        invoice.setSelectedSupplier(supplier);
        invoice.setPurchaseID(textOf(header, "purchaseID"));
        invoice.setOldSupplierID(textOf(header, "oldSupplierID"));
        if (!supplier.supplierID.isEmpty()) {
            const QList<SupplierSearchModel> &known = invoice.availableSuppliersList();
            const auto found = std::find_if(known.cbegin(), known.cend(), [&](const SupplierSearchModel &entry) {
                return entry.supplierID == supplier.supplierID;
            });
            if (found != known.cend()) {
                // A copy, because the list belongs to the provider and could change while the
                // calls below use the entry.
                const SupplierSearchModel entry = *found;
                invoice.supplierSearchTextController() = entry.entityName;
                supplier.unitNo = entry.unitNo;
                supplier.street = entry.street;
                supplier.locality = entry.locality;
                supplier.area = entry.area;
                supplier.city = entry.city;
                supplier.pin = entry.pin;
                supplier.state = entry.state;
                supplier.gstin = entry.gstin;
                supplier.contactNo = entry.contactNo;
                supplier.email = entry.email;
                invoice.setSelectedSupplier(supplier);
                // Started without waiting, so the rows do not depend on it. The stored choice
                // function is used if there is one; otherwise a temporary controller starts the
                // work and ends with this statement.
                fireAndForget(choice ? choice(provider, entry, context, openedFromSidePanel)
                                     : PurchaseDataController(provider).onSelectSupplier(entry, context,
                                                                                         openedFromSidePanel),
                              QStringLiteral("PURCHASE   |  supplier choice of a loaded purchase"));
            }
        } else {
            // Without a supplier ID, the name and GSTIN of the document are shown instead; an
            // empty or non-text value leaves the field as it is.
            const QJsonValue name = header.value(QLatin1String("supplier_name"));
            if (name.isString() && !name.toString().isEmpty())
                invoice.supplierSearchTextController() = name.toString();
            const QJsonValue gstin = header.value(QLatin1String("gstin"));
            if (gstin.isString() && !gstin.toString().isEmpty()) {
                supplier.gstin = gstin.toString();
                invoice.setSelectedSupplier(supplier);
            }
        }
        invoice.invoiceNoController() = textOf(header, "invoiceNo");
        const QString date = textOf(header, "invoiceDate");
        UniversalDateFormatOptions options;
        options.inputFormat = QStringLiteral("yyyy-MM-dd");
        options.sourceLocation = QStringLiteral("PurchaseDataController -> setBackendData -> invoiceDate");
        // A date of 2025-03-07 is shown as 07-Mar-25. An empty date skips the formatter and leaves
        // the field empty.
        invoice.invoiceDateController() =
            date.isEmpty() ? QString() : UniversalDateFormatter::format(date, QStringLiteral("dd-MMM-yy"), options);
        const QString status = textOf(header, "paymentStatus");
        const QString mode = textOf(header, "purchaseMode");
        // A purchase that names no status or mode is taken as unpaid and on credit.
        invoice.setPaymentStatus(status.isEmpty() ? QStringLiteral("Unpaid") : status);
        invoice.setPurchaseMode(mode.isEmpty() ? QStringLiteral("Credit") : mode);
        if (costs.isArray()) {
            // Cleared only when a list has arrived: an empty list removes the costs, a missing one
            // changes nothing. Entries that are not objects are skipped.
            invoice.additionalCosts().clear();
            for (const QJsonValue &cost : costs.toArray())
                if (cost.isObject())
                    invoice.additionalCosts().append(AdditionalCost::fromJson(cost.toObject()));
        }
    }
    // Runs for Excel loads too, where the header is empty.
    invoice.setDraftID(textOf(header, "draftID"));
    invoice.setDraftType(textOf(header, "draftType"));

    QJsonArray latest;
    // The first line speaks for the whole load: only if its regBD is an empty text are the last
    // purchase's discounts fetched. Otherwise latest stays empty and the wait is avoided.
    if (!lines.isEmpty() && isEmptyText(lines.first().value(QLatin1String("regBD")))) {
        latest = co_await getDiscountsFromLastPurchase(arrayOf(lines), invoice.selectedSupplier().supplierID, context);
        // The fetch was another wait, so the page and the load number are checked again before
        // anything is written.
        if (!provider || !provider->isLatestRowsLoad(load)) {
            dropOffThread(std::move(lines));
            co_return;
        }
    }

    // Only a draft's lines carry one received quantity to split; a file's and
    // a saved purchase's lines name their paid and free quantities themselves.
    const bool splitQuantities = source == kDraftUpload || source == kAiUpload;
    // Read after the last fetch and passed as a plain value, so the worker does not have to reach
    // into the provider.
    const bool aux = provider->isAux();
    Built built;
    if (offThread) {
        provider->setBuildingRows(true);
        // Shared by the task and this coroutine, so the result can be moved out when the wait ends
        // instead of being copied from the future.
        const auto out = std::make_shared<Built>();
        QFuture<void> building = QtConcurrent::run(
            [out, lines = std::move(lines), latest = std::move(latest), aux, splitQuantities]() mutable {
                *out = buildRows(lines, latest, aux, splitQuantities, kSliceLines, true);
                lines = QList<QJsonObject>();
                latest = QJsonArray();
            });
        co_await building;
        built = std::move(*out);
        // Cleared before the check for a newer load, so a load that stops below does not leave the
        // flag set.
        if (provider)
            provider->setBuildingRows(false);
        if (!provider || !provider->isLatestRowsLoad(load)) {
            dropOffThread(std::move(built));
            co_return;
        }
        // The worker only collected its messages; they are written here, in line order.
        Logger::writeCaptured(built.log);
    } else {
        // One slice as long as the load, at least 1, and direct logging, since this runs on the UI
        // thread.
        built = buildRows(lines, latest, aux, splitQuantities, std::max<qsizetype>(1, lines.size()), false);
    }
    // Has to come before the pass over the rows below, which takes their margins from this cache.
    for (const auto &[skuID, margin] : std::as_const(built.margins))
        provider->lastMarginCache().insert(skuID, margin);

    QList<PurchaseInvoiceRowData> &rows = provider->itemsList();
    // Swaps the whole list in one step and keeps the old rows, so a large load can have them freed
    // on a worker instead of here.
    QList<PurchaseInvoiceRowData> previous = std::exchange(rows, std::move(built.rows));
    if (offThread)
        dropOffThread(std::move(previous));
    // This first notification lets the new rows appear; the one at the end reports the totals,
    // margins and flags.
    if (items)
        items->notifyListeners();
    provider->notifyListeners();

    if (source == kEditPurchase)
        provider->setIsViewMode(true);
    // These totals were worked out from the loaded rows alone, before the blank row is added.
    provider->setTotalAmount(built.totals.totalAmount);
    provider->setTotalGoodsValue(built.totals.totalGoodsValue);
    provider->setTotalTaxes(built.totals.totalTaxes);
    provider->setTotalDiscount(built.totals.totalDiscount);
    provider->setTotalTaxableAmount(built.totals.totalTaxableAmount);
    // The blank row for further entry follows even when the load had no lines, so the grid has at
    // least one row. It is marked as newly added only for a saved purchase being edited.
    PurchaseInvoiceRowData empty;
    empty.isNewRowAdded = source == kEditPurchase;
    provider->itemsList().append(empty);

    // Margins that came with the lines, or a page opened from the side panel, make do with the
    // cache; no fetch is started.
    if (built.marginFlag || openedFromSidePanel) {
        const QHash<QString, double> &cache = provider->lastMarginCache();
        for (PurchaseInvoiceRowData &row : provider->itemsList()) {
            // A SKU not in the cache keeps the margin its row already has, and its loading mark is
            // still removed.
            if (const auto it = cache.constFind(row.skuID); it != cache.cend())
                row.lastMargin = *it;
            row.isLastMarginLoading = false;
        }
    } else if (items) {
        // Runs on its own after the rows are in place; the load ends without waiting for it.
        fireAndForget(items->fetchLastMarginsForExistingRows(screen),
                      QStringLiteral("PURCHASE   |  last margins of loaded rows"));
    }
    // Both loading flags are dropped before the closing notifications, so listeners find the
    // finished state.
    if (openedFromSidePanel)
        provider->setLoadingFromSidePanel(false);
    if (showLoading)
        provider->setIsSearchLoading(false);
    if (items)
        items->notifyListeners();
    provider->notifyListeners();
}
