/*
 * Runs the entry of a purchase return: it loads suppliers, drafts and the history list, finds
 * suppliers and products, fills grid rows and keeps amounts and totals in step. The working state
 * sits in m_model, which the methods change before notifying listeners. A chosen product is
 * checked against the supplier's purchase history, and the row becomes a manual return when no
 * past purchase is picked. Coroutines guard this object with a QPointer and stop quietly if it is
 * destroyed during a wait. Row amounts and totals are separate steps, and neither notifies by
 * itself.
 */
#include "purchase/controllers/purchase_return_controller.h"

#include "core/logging/logger.h"
#include "core/calculations/number_text.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "purchase/returns/controllers/purchase_return_amounts.h"
#include "purchase/returns/controllers/purchase_return_documents.h"
#include "purchase/services/purchase_services.h"
#include "core/state/search_request_counter.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QPointer>

namespace {

const QString kModuleTag = QStringLiteral("PURCHASE   | ");

void log(const QString &text)
{
    Logger::writeLog(kModuleTag + text);
}

QString textOf(const QVariant &value)
{
    return NumberText::textOf(value);
}

} // namespace

PurchaseReturnController::PurchaseReturnController(QObject *parent) : ChangeNotifier(parent)
{
    // The day and date type of the side list (today and "Return Date" after each reset).
    m_historyLoader = [this](QWidget *context) -> QCoro::Task<void> {
        // Read when the loader runs, not when it is set, so each call uses the date, date type and
        // return kind of that moment. The lambda's capture lives in m_historyLoader, not in the
        // running task, so the member must not be replaced while a load is under way.
        const PurchaseReturnHistoryModel &history = m_model.historyModel;
        co_await loadPurchaseReturnHistoryData(history.selectedDate.date().toString(QStringLiteral("yyyy-MM-dd")),
                                               context, history.dateType, m_model.isExpiryReturn);
    };
    m_confirmation = [](QWidget *context) -> QCoro::Task<bool> {
        co_return co_await WarningDialog::show(
            context, QStringLiteral("Confirm Submission"),
            QStringLiteral("Please review all items and their quantities before submitting because these can't be "
                           "edited after submission."));
    };
}

// Like the three setters that follow, it notifies even when the value stays the same.
void PurchaseReturnController::setGridEditable(bool editable)
{
    m_isGridEditable = editable;
    notifyListeners();
}

void PurchaseReturnController::setProcessing(bool processing)
{
    m_isProcessing = processing;
    notifyListeners();
}

void PurchaseReturnController::setHistoryLoading(bool loading)
{
    m_isHistoryLoading = loading;
    notifyListeners();
}

void PurchaseReturnController::setLoading(bool loading)
{
    m_isLoading = loading;
    notifyListeners();
}

// Resets the state, then loads suppliers, drafts and history one after another. The loading mark
// is cleared at the end, also when no suppliers came, because initializeDatabase returns normally
// in that case.
QCoro::Task<void> PurchaseReturnController::init(QWidget *context, bool isExpiryReturn)
{
    QPointer<PurchaseReturnController> self(this);
    m_model.reset(true);
    // Set before the first wait, because the history loader further down passes it on.
    m_model.isExpiryReturn = isExpiryReturn;
    m_currentReturnDraftID.clear();
    // A past return shown on the last visit must not lock this one.
    m_isGridEditable = true;
    notifyListeners();
    co_await initializeDatabase(context);
    if (!self)
        co_return;
    co_await fetchAllDrafts(context);
    if (!self)
        co_return;
    if (m_historyLoader) {
        co_await m_historyLoader(context);
        if (!self)
            co_return;
    }
    setLoading(false);
}

QCoro::Task<void> PurchaseReturnController::initializeDatabase(QWidget *context)
{
    QPointer<PurchaseReturnController> self(this);
    log(QStringLiteral(" Fetching data from mongo"));
    const std::optional<QJsonValue> reply = co_await getSuppliersService(context);
    if (!self)
        co_return;
    const QJsonArray suppliers = reply ? reply->toArray() : QJsonArray();
    // Returning here keeps the supplier list already held, so a failed or empty reply does not
    // wipe it.
    if (suppliers.isEmpty()) {
        log(QStringLiteral(" No suppliers found"));
        co_return;
    }
    m_model.supplierGstList.clear();
    for (const QJsonValue &supplier : suppliers) {
        // A supplier without a GST number is stored as the text "null", which keeps one entry per
        // supplier in the reply's order.
        const QJsonValue gst = supplier.toObject().value(QStringLiteral("gst"));
        m_model.supplierGstList.append(gst.isNull() || gst.isUndefined() ? QStringLiteral("null") : jsonText(gst));
    }
    notifyListeners();
}

QStringList PurchaseReturnController::onSupplierSearchFetchSuggestions(const QString &value) const
{
    // Needed because every string contains the empty one: without this test a blank field would
    // suggest the whole list.
    if (value.isEmpty())
        return {};
    QStringList found;
    // Matches anywhere in the number and ignores case, so "7ab" finds "27ABC".
    for (const QString &gst : m_model.supplierGstList)
        if (gst.contains(value, Qt::CaseInsensitive))
            found.append(gst);
    return found;
}

// Looks up the supplier by GST number and fills name, address and ID together, or blanks the three
// together when no ID comes back. The "add supplier" error is taken away at once, before the reply
// is known.
QCoro::Task<void> PurchaseReturnController::onSupplierSearchSelect(QString gstin, QWidget *context)
{
    QPointer<PurchaseReturnController> self(this);
    QPointer<QWidget> page(context);
    m_model.errorList.removeAll(kAddSupplier);
    m_model.gstinInput = gstin;
    notifyListeners();
    QJsonObject query;
    query.insert(QStringLiteral("gst"), gstin);
    const std::optional<QJsonValue> reply = co_await getSupplierByGSTService(query, context);
    if (!self)
        co_return;
    // An absent reply becomes an empty object, so it goes through the same supplierID test as a
    // reply without a match.
    const QJsonObject supplier = reply ? reply->toObject() : QJsonObject();
    const QString supplierID = jsonText(supplier.value(QStringLiteral("supplierID")));
    if (supplierID.isEmpty()) {
        // Never leave the previous supplier's ID under a new GSTIN.
        m_model.supplierNameInput.clear();
        m_model.addressInput.clear();
        m_model.supplierID.clear();
        log(QStringLiteral(" no supplier for gst ") + gstin);
        notifyListeners();
        showWarningFlashBar(page, kNoSupplierFound + gstin);
        co_return;
    }
    m_model.supplierNameInput = jsonText(supplier.value(QStringLiteral("entityName")));
    m_model.addressInput = jsonText(supplier.value(QStringLiteral("address")));
    m_model.supplierID = supplierID;
    // Gives a blank grid its first row; rows already entered stay when the supplier is changed.
    if (m_model.rows.isEmpty())
        addEmptyRow();
    notifyListeners();
}

// The reply's own number, not the requestID argument, decides whether it still belongs to the
// current search.
QCoro::Task<void> PurchaseReturnController::searchProduct(QString text, qint64 requestID, QWidget *context)
{
    QPointer<PurchaseReturnController> self(this);
    const QJsonObject reply = co_await searchProductForPurchases(text, static_cast<int>(requestID), context);
    if (!self)
        co_return;
    const std::optional<qint64> number = NumberText::toWhole(reply.value(QStringLiteral("requestID")));
    if (!number)
        co_return; // the service's empty reply after an error: keep what is shown
    m_model.searchSuggestions.clear();
    if (reply.contains(QStringLiteral("result")) && SearchRequestCounter::isCurrent(*number)) {
        for (const QJsonValue &entry : reply.value(QStringLiteral("result")).toArray()) {
            const QJsonObject item = entry.toObject();
            // The fallback applies to a missing or null value, not to an empty string. GST falls
            // back to "0", so a product without a rate has a figure to calculate with; the other
            // fields fall back to blank.
            const auto textOr = [&item](const char *key, const QString &fallback) {
                const QJsonValue value = item.value(QLatin1String(key));
                return value.isNull() || value.isUndefined() ? fallback : jsonText(value);
            };
            PurchaseReturnSuggestion suggestion{textOr("medicine_name", QString()), textOr("skuID", QString()),
                                                textOr("hsn", QString()),           textOr("pack", QString()),
                                                textOr("gst", QStringLiteral("0")), textOr("packagingType", QString())};
            // Suggestions are grouped by name because several SKUs can share one. This method adds
            // to the groups without clearing them, so they also hold finds from earlier searches.
            m_model.searchResultDetails[suggestion.name].append(suggestion);
            m_model.searchSuggestions.append(suggestion);
        }
    }
    notifyListeners();
}

// Fills the row from the suggestion, then asks for past purchases of the SKU from this supplier.
// With a history the popup lets the user pick, and a pick leaves the row's manual mark untouched.
// No history, an unreadable one or a closed popup marks the row as a manual return.
QCoro::Task<void> PurchaseReturnController::onSelectSearchSuggestionSku(PurchaseReturnSuggestion suggestion,
                                                                        int rowIndex, QWidget *context)
{
    QPointer<PurchaseReturnController> self(this);
    QPointer<QWidget> page(context);
    if (rowIndex < 0 || rowIndex >= m_model.rows.size())
        co_return;
    // The history request needs a supplier ID. A missing GSTIN is accepted for an aux return,
    // because handleAuxCheckboxChange blanks that field itself. The row is removed, so the totals
    // have to be calculated again.
    if (m_model.supplierID.isEmpty() || (!m_model.isAux && m_model.gstinInput.isEmpty())) {
        m_model.rows.removeAt(rowIndex);
        calculateTotal();
        if (!m_model.errorList.contains(kAddSupplier))
            m_model.errorList.append(kAddSupplier);
        notifyListeners();
        co_return;
    }
    // Set directly rather than through setProcessing, so that one notification covers both the
    // busy mark and the filled row.
    m_isProcessing = true;
    {
        // The reference is confined to this block, since the wait below may see the rows moved and
        // leave it dangling.
        PurchaseReturnGridRowModel &row = m_model.rows[rowIndex];
        row.skuID = suggestion.skuID;
        row.skuNameInput = suggestion.name;
        row.packInput = suggestion.pack;
        row.hsnInput = suggestion.hsn;
        if (m_model.isAux) {
            // The rate stays in the hidden field so that it can return when aux is switched off:
            // for "12", hiddenGst becomes "12" and gstInput stays blank.
            row.hiddenGst = suggestion.gst;
            row.gstInput.clear();
        } else {
            row.gstInput = suggestion.gst;
        }
        row.packagingType = suggestion.packagingType;
    }
    notifyListeners();
    log(QStringLiteral(" sku ") + suggestion.name + QStringLiteral(" selected at row ") + QString::number(rowIndex + 1));

    const QString skuID = suggestion.skuID;
    const std::optional<QJsonValue> reply =
        co_await getPurchaseHistoryService(skuID, m_model.supplierID, context, m_model.isExpiryReturn);
    if (!self)
        co_return;
    // The row may have moved or gone while the history was on its way.
    const auto rowStillThere = [this, rowIndex, skuID] {
        // The index alone is not enough: after a deletion above, it can point to another item,
        // which would then be marked as manual by mistake.
        return rowIndex < m_model.rows.size() && m_model.rows[rowIndex].skuID == skuID;
    };
    // Separates "could not be read" from "no purchases". An empty array is readable and goes on to
    // the no-history case, while a single entry that is no object makes the whole reply
    // unreadable.
    bool readable = reply && reply->isArray();
    const QJsonArray history = readable ? reply->toArray() : QJsonArray();
    for (const QJsonValue &record : history)
        readable = readable && record.isObject();
    if (!readable) {
        log(QStringLiteral(" purchase history could not be read for ") + skuID);
        if (rowStillThere())
            m_model.rows[rowIndex].isManualReturn = true;
        if (!m_model.errorList.contains(kHistoryFailed))
            m_model.errorList.append(kHistoryFailed);
        // The busy mark has to be cleared on this early exit too, as the code at the end is not
        // reached.
        m_isProcessing = false;
        notifyListeners();
        showWarningFlashBar(page, kHistoryFailed);
        co_return;
    }
    if (history.isEmpty()) {
        if (rowStillThere())
            m_model.rows[rowIndex].isManualReturn = true;
        m_model.errorList.append(kNoHistory);
    } else {
        // Stays false when no popup is set, so the row is then treated as if the popup had been
        // closed without a choice.
        bool chosen = false;
        if (m_systematicPopup) {
            chosen = co_await m_systematicPopup(rowIndex, history, context);
            if (!self)
                co_return;
        }
        if (!chosen) {
            if (rowStillThere())
                m_model.rows[rowIndex].isManualReturn = true;
            log(QStringLiteral(" Popup closed without selection, marking row ") + QString::number(rowIndex)
                + QStringLiteral(" as manual return"));
        } else {
            log(QStringLiteral(" Popup closed with selection, keeping row ") + QString::number(rowIndex)
                + QStringLiteral(" as systematic return"));
        }
    }
    m_isProcessing = false;
    notifyListeners();
}

// The signal comes after the notification, so listeners have heard of the new row before focus is
// asked for. With two rows before the call, the index sent is 2.
void PurchaseReturnController::addEmptyRow()
{
    m_model.rows.append(PurchaseReturnGridRowModel(QString(), false));
    notifyListeners();
    Q_EMIT itemFocusRequested(static_cast<int>(m_model.rows.size()) - 1);
}

// Writes the amount as text with two decimals and touches nothing else. Callers follow it with
// calculateTotal and a notification, as handleAuxCheckboxChange does. An index outside the rows or
// an empty row is ignored.
void PurchaseReturnController::calculateAmount(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= m_model.rows.size())
        return;
    PurchaseReturnGridRowModel &row = m_model.rows[rowIndex];
    if (row.isEmpty())
        return;
    const std::optional<Money> amount = PurchaseReturnAmounts::rowAmount(row, m_model.isAux);
    // No amount means the figures were too large. The text is set to zero so that an amount from
    // earlier figures does not remain.
    if (!amount) {
        log(QStringLiteral(" error in calculating amount: the figures are too large"));
        row.amountInput = QStringLiteral("0.00");
        return;
    }
    row.amountInput = amount->toText(2);
    log(QStringLiteral(" amount value after calculation (qty: ") + row.quantityInput + QStringLiteral(", free: ")
        + row.freeQuantityInput + QStringLiteral("): ") + row.amountInput);
}

// Works out the four totals together from the rows and the aux setting, without notifying. If the
// figures are too large, all four become zero, so old and new values are never mixed.
void PurchaseReturnController::calculateTotal()
{
    const std::optional<PurchaseReturnTotals> totals = PurchaseReturnAmounts::totals(m_model.rows, m_model.isAux);
    const PurchaseReturnTotals values = totals.value_or(PurchaseReturnTotals());
    if (!totals)
        log(QStringLiteral(" error in calculating total amount values: the figures are too large"));
    m_model.valueOfGoods = values.valueOfGoods;
    m_model.totalDiscount = values.totalDiscount;
    m_model.totalGst = values.totalGst;
    m_model.totalReturnValue = values.totalReturnValue;
    log(QStringLiteral(" values after total calculation: ") + values.valueOfGoods.toText(2) + QStringLiteral(", ")
        + values.totalDiscount.toText(2) + QStringLiteral(", ") + values.totalGst.toText(2) + QStringLiteral(", ")
        + values.totalReturnValue.toText(2));
}

// Switching aux on moves each GST rate and the supplier's GSTIN out of sight, and switching it off
// brings them back. A row with gstInput "12" gets hiddenGst "12" and a blank gstInput, then "12"
// again afterwards. Empty rows are passed over.
void PurchaseReturnController::handleAuxCheckboxChange(bool value)
{
    m_model.isAux = value;
    for (PurchaseReturnGridRowModel &row : m_model.rows) {
        if (row.isEmpty())
            continue;
        if (value) {
            // An already hidden rate is kept. If aux is switched on twice in a row, gstInput is
            // blank the second time and would otherwise overwrite it.
            if (row.hiddenGst.isEmpty())
                row.hiddenGst = row.gstInput;
            row.gstInput.clear();
        } else if (!row.hiddenGst.isEmpty()) {
            row.gstInput = row.hiddenGst;
        }
    }
    if (value) {
        // The same rule as for the rows: the GSTIN is saved only when none is held, so the blanked
        // field cannot replace it.
        if (m_model.originalSupplierGst.isEmpty())
            m_model.originalSupplierGst = m_model.gstinInput;
        m_model.gstinInput.clear();
    } else if (!m_model.originalSupplierGst.isEmpty()) {
        m_model.gstinInput = m_model.originalSupplierGst;
    }
    // Amounts depend on the aux setting and on the rates just changed, so each row is calculated
    // again before the totals.
    for (int i = 0; i < m_model.rows.size(); ++i)
        calculateAmount(i);
    calculateTotal();
    notifyListeners();
}

// Replaces the current return with one built from a purchase. Fields are read in order, and the
// first required one that is missing or not text ends the loading. What was read before it stays,
// so without invoiceDate the supplier fields are filled but no rows are loaded.
QCoro::Task<void> PurchaseReturnController::loadFromPurchaseData(QVariantMap data)
{
    QPointer<PurchaseReturnController> self(this);
    log(QStringLiteral(" Loading purchase data into purchase return controller"));
    co_await cleanAllData();
    if (!self)
        co_return;
    // Tests the stored type, not whether the value could be converted: a number under one of these
    // keys is refused just like a missing key.
    const auto required = [this, &data](const char *key) {
        if (data.value(QLatin1String(key)).typeId() == QMetaType::QString)
            return true;
        log(QStringLiteral(" Error loading purchase data into return: \"") + QLatin1String(key)
            + QStringLiteral("\" is missing"));
        return false;
    };
    // Shared by the exits after the cleaning step, so that a partly loaded return also has
    // recalculated totals and an editable grid.
    const auto finish = [this] {
        calculateTotal();
        m_isGridEditable = true;
        notifyListeners();
    };
    m_model.supplierID = textOf(data.value(QStringLiteral("supplierID")));
    if (!required("supplier_name"))
        co_return finish();
    m_model.supplierNameInput = data.value(QStringLiteral("supplier_name")).toString();
    m_model.gstinInput = textOf(data.value(QStringLiteral("supplier_gst")));
    m_model.addressInput = textOf(data.value(QStringLiteral("supplier_address")));
    if (!required("invoiceDate"))
        co_return finish();
    m_model.returnDateInput = data.value(QStringLiteral("invoiceDate")).toString();
    const QString invoiceNo = textOf(data.value(QStringLiteral("invoiceNo")));
    // The purchase's invoice number serves as the return number, and below it is written into each
    // row as well.
    m_model.returnNoInput = invoiceNo;
    const QVariant rowsValue = data.value(QStringLiteral("returnSKU"));
    if (rowsValue.typeId() != QMetaType::QVariantList && rowsValue.typeId() != QMetaType::QJsonArray) {
        log(QStringLiteral(" Error loading purchase data into return: \"returnSKU\" is no list"));
        co_return finish();
    }
    QList<QJsonObject> rows;
    for (const QVariant &entry : rowsValue.toList()) {
        QJsonObject row = QJsonObject::fromVariantMap(entry.toMap());
        // Only absent keys are filled, so a key that is present keeps its value, even a null.
        // Descriptive fields get blank text and, in the next loop, figures get "0".
        for (const char *key : {"skuID", "skuName", "pack", "packagingType", "batch", "hsn", "expDate", "mrp", "gst"})
            if (!row.contains(QLatin1String(key)))
                row.insert(QLatin1String(key), QString());
        for (const char *key : {"quantity", "freeQuantity", "pRate", "pDisc"})
            if (!row.contains(QLatin1String(key)))
                row.insert(QLatin1String(key), QStringLiteral("0"));
        // Unlike the other figures, an amount that is present is also turned into text.
        row.insert(QStringLiteral("amount"),
                   row.contains(QStringLiteral("amount")) ? jsonText(row.value(QStringLiteral("amount")))
                                                          : QStringLiteral("0"));
        if (!row.contains(QStringLiteral("aux")))
            row.insert(QStringLiteral("aux"), false);
        // Written without a test, so a number the row brought along is replaced by that of the
        // purchase.
        row.insert(QStringLiteral("invoiceNo"), invoiceNo);
        rows.append(row);
    }
    setRowsFromJsonList(rows);
    // Must follow setRowsFromJsonList, because the totals are calculated from the rows it stores.
    finish();
    log(QStringLiteral(" Loaded ") + QString::number(rows.size()) + QStringLiteral(" rows into purchase return"));
}

// Replaces the whole grid; an empty list clears it. Amounts and totals are not calculated here,
// which is left to the caller.
void PurchaseReturnController::setRowsFromJsonList(const QList<QJsonObject> &list)
{
    m_model.rows.clear();
    for (const QJsonObject &row : list)
        m_model.rows.append(PurchaseReturnGridRowModel::fromJson(row));
    notifyListeners();
}

// Contains no wait of its own, but returns a task so that callers can await it. Listeners are
// notified twice: by clearCurrentDraft while the old rows are still in place, and again once the
// model is reset.
QCoro::Task<void> PurchaseReturnController::cleanAllData()
{
    clearCurrentDraft();
    m_model.reset(false);
    m_isGridEditable = true;
    // The totals are worked out again from the reset model, so that figures of the previous return
    // do not stay on show.
    calculateTotal();
    notifyListeners();
    co_return;
}

// Forgets just the ID of the draft being edited; the rows and the list of drafts are not touched.
void PurchaseReturnController::clearCurrentDraft()
{
    m_currentReturnDraftID.clear();
    notifyListeners();
}
