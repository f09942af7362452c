// The side list of the day's past returns, and a past return opened read-only.
#include "purchase/controllers/purchase_return_controller.h"

#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("PURCHASE   | ");

Money moneyOf(const QJsonValue &value)
{
    // A value that does not parse counts as Money(), so one bad or missing total does not stop a
    // record from opening.
    return Money::parse(jsonText(value)).value_or(Money());
}

QString textOf(const QJsonObject &map, const char *key)
{
    // A missing key gives an undefined value, which is handed to jsonText() like any other.
    return jsonText(map.value(QLatin1String(key)));
}

// A date of the record in the form asked for; empty when it has none.
QString dateIn(const QJsonObject &map, const char *key, const QString &pattern)
{
    const QString text = textOf(map, key).trimmed();
    // The trimmed text is tested first, so the formatter is called only when there is something to
    // read.
    return text.isEmpty() ? QString() : UniversalDateFormatter::format(text, pattern);
}

} // namespace

QCoro::Task<void> PurchaseReturnController::loadPurchaseReturnHistoryData(QString date, QWidget *context,
                                                                          QString dateType, bool isExpiryReturn)
{
    // The controller may be destroyed while the request is waiting, so self is tested after the
    // await and before any member is used.
    const QPointer<PurchaseReturnController> self(this);
    Logger::writeLog(kTag + QStringLiteral(" loading past purchase from :") + date);
    setHistoryLoading(true);
    Logger::writeLog(kTag + QStringLiteral(" dateType for getting purchase history: ") + dateType);
    // Each call takes the next number, and a call whose number no longer matches the counter has
    // been overtaken. If load 5 starts while load 4 waits, load 4 finds 5 in m_historyLoad and
    // drops its reply.
    const quint64 load = ++m_historyLoad;
    try {
        FormFields form;
        form.insert(QStringLiteral("date"), date);
        form.insert(QStringLiteral("dateType"), dateType);
        form.insert(QStringLiteral("isExpiryReturn"), isExpiryReturn ? QStringLiteral("true") : QStringLiteral("false"));
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getAllPurchaseReturnDateWise/"), form, context, true);
        if (!self)
            co_return;
        const std::optional<QJsonDocument> document = response.json();
        // Throwing here, before the records are cleared, leaves the list as it was when the reply
        // is not an array.
        if (!document || !document->isArray())
            throw std::runtime_error("the reply is not a list of returns");
        Logger::writeLog(kTag + QStringLiteral(" response from loading past purchase: ") + response.bodyText());
        // A later load (another day, a refresh) owns the list now.
        if (load != m_historyLoad)
            co_return;
        PurchaseReturnHistoryModel &history = m_model.historyModel;
        history.records.clear();
        for (const QJsonValue &record : document->array())
            if (record.isObject())
                history.records.append(record.toObject());
        // Division rounded up: 25 records at 10 a page give (25 + 9) / 10 = 3 pages. No records
        // give 0 pages.
        history.pageCount = int((history.records.size() + history.pageSize - 1) / history.pageSize);
        // Pages count from 0 and the list opens on its last one, so 3 pages open on 2. An empty
        // list stays on 0 rather than -1.
        history.currentPage = history.pageCount > 0 ? history.pageCount - 1 : 0;
    } catch (const std::exception &error) {
        Logger::writeLog(kTag + QStringLiteral(" error while loading past purchase: ") + QString::fromUtf8(error.what()));
    }
    // An overtaken load leaves the flag to the newer one, which may still be waiting. self is
    // tested first because m_historyLoad belongs to the controller.
    if (self && load == m_historyLoad)
        setHistoryLoading(false);
}

void PurchaseReturnController::reloadPurchaseReturnHistoryData(QWidget *context)
{
    const PurchaseReturnHistoryModel &history = m_model.historyModel;
    const QString date = history.selectedDate.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Nothing waits for this load; its result reaches the screen through the model and the loading
    // flag.
    fireAndForget(loadPurchaseReturnHistoryData(date, context, history.dateType, m_model.isExpiryReturn),
                  QStringLiteral("loading the day's returns"));
}

QCoro::Task<void> PurchaseReturnController::onHistoricalLookupDateChange(QDateTime date, QWidget *context)
{
    // The date is stored before the request starts, so a reload made meanwhile asks for the new
    // day too.
    m_model.historyModel.selectedDate = date;
    notifyListeners();
    QCoro::Task<void> load = loadPurchaseReturnHistoryData(date.date().toString(QStringLiteral("yyyy-MM-dd")), context,
                                                           m_model.historyModel.dateType, m_model.isExpiryReturn);
    co_await std::move(load);
}

void PurchaseReturnController::onChangeDateTypeForHistoricalLookup(const QString &value)
{
    PurchaseReturnHistoryModel &history = m_model.historyModel;
    // An empty choice falls back to the first entry of dateTypes, which must therefore not be
    // empty. The choice is only stored here; it is used by the next load.
    history.dateType = value.isEmpty() ? history.dateTypes.constFirst() : value;
    notifyListeners();
}

void PurchaseReturnController::onHistoryPageChanged(int page)
{
    // The caller counts pages from 1 and the model from 0, so page 3 is stored as 2.
    m_model.historyModel.currentPage = page - 1;
    notifyListeners();
}

void PurchaseReturnController::loadHistoricalRecord(const QJsonObject &record)
{
    // The reset has to come first, since everything below fills the cleared model. View mode is
    // set after it for the same reason.
    m_model.reset(false);
    m_model.isViewMode = true;
    // Without a "supplierDetails" object this is an empty object, so the three lookups below find
    // nothing instead of failing.
    const QJsonObject supplier = record.value(QStringLiteral("supplierDetails")).toObject();
    m_model.supplierNameInput = textOf(supplier, "entityName");
    m_model.addressInput = textOf(supplier, "address");
    m_model.gstinInput = textOf(supplier, "gst");
    m_model.returnDateInput = dateIn(record, "returnDate", QStringLiteral("dd-MMM-yy"));
    m_model.returnNoInput = textOf(record, "returnNo");
    m_model.valueOfGoods = moneyOf(record.value(QStringLiteral("valueOfGoods")));
    m_model.totalDiscount = moneyOf(record.value(QStringLiteral("discount")));
    // The record holds the tax as two halves, as returnDocument() sends it: 45.25 and 45.25 give
    // 90.50 again.
    m_model.totalGst = moneyOf(record.value(QStringLiteral("sgst"))) + moneyOf(record.value(QStringLiteral("cgst")));
    m_model.totalReturnValue = moneyOf(record.value(QStringLiteral("totalReturnValue")));
    for (const QJsonValue &value : record.value(QStringLiteral("returnSKU")).toArray()) {
        const QJsonObject line = value.toObject();
        // Each line carries its own "aux" flag, read apart from the one of the whole record below;
        // a missing flag means false.
        PurchaseReturnGridRowModel row(textOf(line, "skuID"), line.value(QStringLiteral("aux")).toBool(false));
        row.expDateInput = dateIn(line, "expDate", QStringLiteral("MM/yy"));
        row.pDateInput = dateIn(line, "pDate", QStringLiteral("dd-MMM-yy"));
        row.skuNameInput = textOf(line, "skuName");
        row.packInput = textOf(line, "pack");
        row.batchInput = textOf(line, "batch");
        row.hsnInput = textOf(line, "hsn");
        row.mrpInput = textOf(line, "mrp");
        row.quantityInput = textOf(line, "quantity");
        row.freeQuantityInput = textOf(line, "freeQuantity");
        row.pRateInput = textOf(line, "pRate");
        row.pDiscInput = textOf(line, "pDisc");
        row.gstInput = textOf(line, "gst");
        row.invoiceNoInput = textOf(line, "invoiceNo");
        row.amountInput = textOf(line, "amount");
        row.packagingType = textOf(line, "packagingType");
        m_model.rows.append(row);
    }
    // Together with isViewMode this marks the past return as read-only.
    // loadPurchaseReturnDraftMongo() sets both the other way round.
    m_isGridEditable = false;
    m_model.isAux = record.value(QStringLiteral("aux")).toBool(false);
    if (m_model.isAux) {
        // The GSTIN is put aside before the field is cleared, and a value already put aside is not
        // overwritten.
        if (m_model.originalSupplierGst.isEmpty())
            m_model.originalSupplierGst = m_model.gstinInput;
        m_model.gstinInput.clear();
    }
    // Listeners are told once, after all fields and rows are in place, so this method does not
    // announce a half-filled return.
    notifyListeners();
}
