#include "purchase/controllers/purchase_data_controller.h"

#include "core/calculations/number_text.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/calculations/universal_date_formatter.h"
#include "core/logging/logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "purchase/controllers/purchase_data_normalize_util.h"
#include "purchase/controllers/purchase_invoice_main_controller.h"
#include "purchase/controllers/purchase_invoice_provider.h"
#include "purchase/controllers/purchase_item_provider.h"
#include "purchase/services/purchase_services.h"

#include <QHash>
#include <QJsonArray>

namespace {

constexpr auto kRowsForm = PurchaseDataNormalizeUtil::LineForm::ForRows;

QString textOf(const QJsonObject &map, const char *key)
{
    return jsonText(map.value(QLatin1String(key)));
}

bool isEmptyText(const QJsonValue &value)
{
    return value.isString() && value.toString().isEmpty();
}

void copyDiscounts(QJsonObject &line, const QJsonObject &from)
{
    for (const char *key : {"regBD", "preBD", "preLD", "regLD"}) {
        const QJsonValue value = from.value(QLatin1String(key));
        line.insert(QLatin1String(key), value.isUndefined() || value.isNull() ? QJsonValue(QString()) : value);
    }
}

std::optional<double> marginOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return NumberText::toDouble(value.toString());
    return std::nullopt;
}

} // namespace

PurchaseDataController::PurchaseDataController(PurchaseInvoiceProvider *provider, PurchaseItemProvider *items)
    : m_provider(provider), m_items(items)
{
}

void PurchaseDataController::checkDiscountValuesAndSet(QJsonObject &line, const QJsonObject &latestEntry,
                                                       bool splitQuantities)
{
    const QJsonValue regBD = line.value(QLatin1String("regBD"));
    if (!(regBD.isUndefined() || isEmptyText(regBD)))
        return;
    if (latestEntry.isEmpty()) {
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
    if (split.size() != 2)
        return;
    line.insert(QStringLiteral("purchasedQuantity"), NumberText::shortestWithFraction(split.at(0)));
    line.insert(QStringLiteral("freeQuantity"), NumberText::shortestWithFraction(split.at(1)));
}

QCoro::Task<void> PurchaseDataController::setBackendDataToView(QJsonValue data, QString source, QWidget *context,
                                                               bool openedFromSidePanel)
{
    Logger::writeLog(QStringLiteral("PURCHASE   | ") + QStringLiteral(" setting backend data to view called from source: ")
                     + source);
    const QPointer<PurchaseInvoiceProvider> provider = m_provider;
    const QPointer<PurchaseItemProvider> items = m_items;
    const QPointer<QWidget> screen = context;
    // The controller may be a temporary that ends at the first wait.
    const SupplierChoice choice = m_supplierChoice;
    if (!provider)
        co_return;
    PurchaseInvoiceProvider &invoice = *provider;
    const bool excel = source == kExcelUpload;

    if (!excel)
        invoice.clearAllData(false, false);
    if (openedFromSidePanel)
        invoice.setLoadingFromSidePanel(true);

    const QJsonObject record = data.toObject();
    QJsonObject normalizedData;
    if (source == kAiUpload) {
        normalizedData = PurchaseDataNormalizeUtil::normalizeAiUploadData(record, kRowsForm);
    } else if (source == kDraftUpload) {
        normalizedData = PurchaseDataNormalizeUtil::normalizeDraftData(record, kRowsForm);
    } else if (excel) {
        normalizedData = PurchaseDataNormalizeUtil::normalizeExcelExtractedData(data.toArray(), kRowsForm);
    } else if (source == kNotInserted) {
        normalizedData = PurchaseDataNormalizeUtil::normalizeNotInsertedCombinationData(data.toArray(), kRowsForm);
    } else if (source == kEditPurchase) {
        normalizedData = PurchaseDataNormalizeUtil::normalizeEditPurchaseData(record, kRowsForm);
        const bool aux = record.value(QLatin1String("isAux")).toBool(false);
        invoice.setIsPurchaseEdit(true);
        invoice.setIsAux(aux);
        invoice.setIsAuxOriginal(aux);
    } else {
        Logger::writeLog(QStringLiteral("PURCHASE   |  unknown source of purchase data: ") + source);
        if (openedFromSidePanel)
            invoice.setLoadingFromSidePanel(false);
        co_return;
    }
    const QJsonObject header = normalizedData.value(QLatin1String("invoiceData")).toObject();
    QJsonArray lines = normalizedData.value(QLatin1String("invoiceItemizedData")).toArray();

    if (!excel) {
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
                fireAndForget(choice ? choice(provider, entry, context, openedFromSidePanel)
                                     : PurchaseDataController(provider).onSelectSupplier(entry, context,
                                                                                         openedFromSidePanel),
                              QStringLiteral("PURCHASE   |  supplier choice of a loaded purchase"));
            }
        } else {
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
        invoice.invoiceDateController() =
            date.isEmpty() ? QString() : UniversalDateFormatter::format(date, QStringLiteral("dd-MMM-yy"), options);
        const QString status = textOf(header, "paymentStatus");
        const QString mode = textOf(header, "purchaseMode");
        invoice.setPaymentStatus(status.isEmpty() ? QStringLiteral("Unpaid") : status);
        invoice.setPurchaseMode(mode.isEmpty() ? QStringLiteral("Credit") : mode);
        const QJsonValue costs = record.value(QLatin1String("additionalCosts"));
        if (data.isObject() && costs.isArray()) {
            invoice.additionalCosts().clear();
            for (const QJsonValue &cost : costs.toArray())
                if (cost.isObject())
                    invoice.additionalCosts().append(AdditionalCost::fromJson(cost.toObject()));
        }
    }
    invoice.setDraftID(textOf(header, "draftID"));
    invoice.setDraftType(textOf(header, "draftType"));

    QJsonArray latest;
    if (!lines.isEmpty() && isEmptyText(lines.first().toObject().value(QLatin1String("regBD")))) {
        latest = co_await getDiscountsFromLastPurchase(lines, invoice.selectedSupplier().supplierID, context);
        if (!provider)
            co_return;
    }

    bool marginFlag = false;
    for (const QJsonValue &value : std::as_const(lines)) {
        const QJsonValue margin = value.toObject().value(QLatin1String("lastMargin"));
        marginFlag |= !margin.isUndefined() && !margin.isNull();
    }
    if (marginFlag) {
        for (const QJsonValue &value : std::as_const(lines)) {
            const QJsonObject line = value.toObject();
            const QString skuID = textOf(line, "skuID");
            if (skuID.isEmpty())
                continue;
            if (const std::optional<double> margin = marginOf(line.value(QLatin1String("lastMargin"))))
                provider->lastMarginCache().insert(skuID, *margin);
        }
    }

    // Only a draft's lines carry one received quantity to split; a file's and
    // a saved purchase's lines name their paid and free quantities themselves.
    const bool splitQuantities = source == kDraftUpload || source == kAiUpload;
    // The first latest-purchase entry of each SKU.
    QHash<QString, QJsonObject> latestBySku;
    for (const QJsonValue &candidate : std::as_const(latest)) {
        const QJsonObject entry = candidate.toObject();
        const QString skuID = textOf(entry, "skuID");
        if (!latestBySku.contains(skuID))
            latestBySku.insert(skuID, entry);
    }
    QList<PurchaseInvoiceRowData> &rows = provider->itemsList();
    rows.clear();
    rows.reserve(lines.size() + 1);
    const bool aux = provider->isAux();
    QHash<QString, QString> expiryCells;
    for (const QJsonValue &value : std::as_const(lines)) {
        QJsonObject line = value.toObject();
        checkDiscountValuesAndSet(line, latestBySku.isEmpty() ? QJsonObject() : latestBySku.value(textOf(line, "skuID")),
                                  splitQuantities);
        rows.append(PurchaseInvoiceRowData::fromJson(line, aux, expiryCells));
    }
    if (items)
        items->notifyListeners();
    provider->notifyListeners();

    if (source == kEditPurchase)
        provider->setIsViewMode(true);
    PurchaseInvoiceMainController(provider).completeCalculationFunction();
    PurchaseInvoiceRowData empty;
    empty.isNewRowAdded = source == kEditPurchase;
    rows.append(empty);

    if (marginFlag || openedFromSidePanel) {
        const QHash<QString, double> &cache = provider->lastMarginCache();
        for (PurchaseInvoiceRowData &row : rows) {
            if (const auto it = cache.constFind(row.skuID); it != cache.cend())
                row.lastMargin = *it;
            row.isLastMarginLoading = false;
        }
    } else if (items) {
        fireAndForget(items->fetchLastMarginsForExistingRows(screen),
                      QStringLiteral("PURCHASE   |  last margins of loaded rows"));
    }
    if (openedFromSidePanel)
        provider->setLoadingFromSidePanel(false);
    if (items)
        items->notifyListeners();
    provider->notifyListeners();
}
