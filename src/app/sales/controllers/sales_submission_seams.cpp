#include "sales/controllers/sales_submission_seams.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/fire_and_forget.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/prescription_popup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <exception>

namespace {

std::shared_ptr<SalesGridData> copyRow(const SalesGridData &row)
{
    auto copy = std::make_shared<SalesGridData>(row);
    for (std::shared_ptr<SalesMultipleBatchGridData> &batch : copy->multipleBatches)
        batch = std::make_shared<SalesMultipleBatchGridData>(*batch);
    return copy;
}

template <class Model> void copyBill(Model &to, const Model &from)
{
    to.paymentData.invoiceNumber = from.paymentData.invoiceNumber;
}

std::shared_ptr<SalesTabModel> defaultClone(const SalesTabModel &tab)
{
    auto copy = std::make_shared<SalesTabModel>();
    copy->itemsList.clear();
    for (const std::shared_ptr<SalesGridData> &row : tab.itemsList)
        copy->itemsList.append(copyRow(*row));
    for (QString SalesTabModel::*text :
         {&SalesTabModel::customerNameController, &SalesTabModel::mobileNumberController,
          &SalesTabModel::abhaNumberController, &SalesTabModel::addressController, &SalesTabModel::doctorRegNoController,
          &SalesTabModel::doctorNameController, &SalesTabModel::nameInInvoiceController,
          &SalesTabModel::invoiceDateController, &SalesTabModel::gstinController,
          &SalesTabModel::toReturnAmountController, &SalesTabModel::saleType,
          &SalesTabModel::posID, &SalesTabModel::salesInvoiceNumber, &SalesTabModel::whatsappBillName,
          &SalesTabModel::invoiceID, &SalesTabModel::voucherAmountController})
        copy.get()->*text = tab.*text;
    for (double SalesTabModel::*total :
         {&SalesTabModel::totalAmount, &SalesTabModel::goodsValue, &SalesTabModel::totalDiscountValue,
          &SalesTabModel::totalGSTValue, &SalesTabModel::totalAmountAux, &SalesTabModel::goodsValueAux,
          &SalesTabModel::totalDiscountValueAux, &SalesTabModel::totalAmountReturn, &SalesTabModel::goodsValueReturn,
          &SalesTabModel::totalDiscountValueReturn, &SalesTabModel::totalAmountReturnAux,
          &SalesTabModel::goodsValueReturnAux, &SalesTabModel::totalDiscountValueReturnAux,
          &SalesTabModel::totalAmountNet, &SalesTabModel::goodsValueNet, &SalesTabModel::totalDiscountValueNet,
          &SalesTabModel::premiumSavings, &SalesTabModel::premiumSavingsOriginal})
        copy.get()->*total = tab.*total;
    copy->tabLabel = tab.tabLabel;
    copy->showGstinField = tab.showGstinField;
    copy->isPremiumCustomer = tab.isPremiumCustomer;
    copy->isPastSales = tab.isPastSales;
    copy->isAuxSale = tab.isAuxSale;
    copy->isOnlineDiscountSelected = tab.isOnlineDiscountSelected;
    copy->selectedCustomer = tab.selectedCustomer;
    copy->selectedDoctor = tab.selectedDoctor;
    copy->paymentModeAmounts = tab.paymentModeAmounts;
    *copy->customerBillInfo = *tab.customerBillInfo->clone();
    copyBill(*copy->salesBillModel, *tab.salesBillModel);
    copyBill(*copy->salesAuxBillModel, *tab.salesAuxBillModel);
    copyBill(*copy->salesReturnBillModel, *tab.salesReturnBillModel);
    copyBill(*copy->salesReturnAuxBillModel, *tab.salesReturnAuxBillModel);
    return copy;
}

void defaultClearAllData(SalesTabModel &tab)
{
    tab.clearAllDataExceptFirstRowFocus();
    SalesGridData &first = *tab.itemsList.first();
    first.alternativeMedicines.clear();
    first.returnMedicines.clear();
    first.isFromPastSale = false;
    tab.selectedDoctor = SalesDoctorSearchData();
    tab.doctorSearchList.clear();
    tab.errorProvider->clearErrors();
    tab.draftResponse = QJsonObject();
}

void defaultPrescriptionAlert(std::shared_ptr<SalesTabModel>, QWidget *context)
{
    const QPointer<QWidget> screen(context);
    const QWidget *window = context ? context->window() : nullptr;
    const double width = window ? window->width() : 1000;
    const double height = window ? window->height() : 700;
    fireAndForget(
        [](QPointer<QWidget> screen, double width, double height) -> QCoro::Task<void> {
            if (!screen)
                co_return;
            co_await PrescriptionPopup::open(screen.data(), width, height);
        }(screen, width, height),
        QStringLiteral("the prescription alert"));
}

QCoro::Task<void> defaultLoadHistoricalSales(QWidget *)
{
    Logger::writeLog(QStringLiteral("SALES      |  reloading the day's sales history"));
    co_return;
}

QCoro::Task<void> defaultDeleteDraft(QString draftID, QWidget *context)
{
    try {
        const QString body = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("draftID"), draftID}}).toJson(QJsonDocument::Compact));
        co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("deleteMainSalesDrafts/"),
                                        RequestBody(body), context, false, false);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("SALES      |  Error in deleting draft: ") + QString::fromUtf8(error.what()));
    }
}

std::optional<QString> defaultValidateGSTIN(const QString &text, bool required)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return required ? std::optional<QString>(QStringLiteral("Please enter GSTIN")) : std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{2}[A-Z]{3}[PCHFATG]{1}[A-Z]{1}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}[A-Z]{1}[0-9A-Z]{1}$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!pattern.match(trimmed).hasMatch())
        return QStringLiteral("Please enter a valid GSTIN");
    return std::nullopt;
}

QCoro::Task<QJsonArray> defaultFetchNegativeInventory(QWidget *context, QStringList skuIDs)
{
    try {
        const QString body = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("skuIDList"), QJsonArray::fromStringList(skuIDs)}})
                .toJson(QJsonDocument::Compact));
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getCurrentNegativeInventory/"), RequestBody(body), context);
        const auto document = jsonIfOk(reply);
        if (document && document->isObject())
            co_return document->object().value(QLatin1String("inventory_details")).toArray();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("INVENTORY  | Error in fetching negative inventory: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return QJsonArray();
}

void defaultSetSubmitLoading(SalesTabModel &tab, bool value)
{
    tab.isSubmitLoading = value;
}

} // namespace

std::function<std::shared_ptr<SalesTabModel>(const SalesTabModel &)> SalesSubmissionSeams::cloneTab = defaultClone;
std::function<void(SalesTabModel &)> SalesSubmissionSeams::clearAllData = defaultClearAllData;
std::function<void(std::shared_ptr<SalesTabModel>, QWidget *)> SalesSubmissionSeams::prescriptionAlert =
    defaultPrescriptionAlert;
std::function<QCoro::Task<void>(QWidget *)> SalesSubmissionSeams::loadHistoricalSales = defaultLoadHistoricalSales;
std::function<QCoro::Task<void>(QString, QWidget *)> SalesSubmissionSeams::deleteMainSalesDraft = defaultDeleteDraft;
std::function<std::optional<QString>(const QString &, bool)> SalesSubmissionSeams::validateGSTIN =
    defaultValidateGSTIN;
std::function<QCoro::Task<QJsonArray>(QWidget *, QStringList)> SalesSubmissionSeams::fetchCurrentNegativeInventory =
    defaultFetchNegativeInventory;
std::function<void(SalesTabModel &, bool)> SalesSubmissionSeams::setSubmitLoading = defaultSetSubmitLoading;

void SalesSubmissionSeams::reset()
{
    cloneTab = defaultClone;
    clearAllData = defaultClearAllData;
    prescriptionAlert = defaultPrescriptionAlert;
    loadHistoricalSales = defaultLoadHistoricalSales;
    deleteMainSalesDraft = defaultDeleteDraft;
    validateGSTIN = defaultValidateGSTIN;
    fetchCurrentNegativeInventory = defaultFetchNegativeInventory;
    setSubmitLoading = defaultSetSubmitLoading;
}
