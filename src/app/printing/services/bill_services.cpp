#include "printing/services/bill_services.h"

#include "core/cloud/google_cloud_services.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "printing/pdf/pdf_generator.h"
#include "widgets/network_state.h"

#include <exception>

const QString BillServices::kBucket = QStringLiteral("brivana_retail_sales_documents");
const QString BillServices::kFileName = QStringLiteral("bill.pdf");

QString BillServices::billFolder(const QString &invoiceId)
{
    QString folder = invoiceId;
    folder.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder;
}

QString BillServices::billPageBaseUrl()
{
    QString url = qEnvironmentVariable("BRIVANA_BILL_PAGE_URL").trimmed();
    if (url.isEmpty())
        return ApiConstants::URL();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString BillServices::billLink(const QString &folder)
{
    return billPageBaseUrl() + QStringLiteral("mybill/") +
           QString::fromLatin1(folder.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QCoro::Task<BillUpload> BillServices::uploadBill(QWidget *, std::shared_ptr<const AbstractPrintDataModel> model,
                                                 QString billType)
{
    if (!model->supportsCloudUpload()) {
        Logger::writeLog(QStringLiteral("PRINT      |  model does not support cloud upload."));
        co_return BillUpload{};
    }
    if (!co_await stateOfNetwork()) {
        Logger::writeLog(QStringLiteral("Internet not there so this feature will not work"));
        co_return BillUpload{};
    }
    Logger::writeLog(QStringLiteral("PRINT      |  generating pdf bill..."));
    const QString file = co_await pdf_generator::generatePDFDefault(billType, model);
    Logger::writeLog(QStringLiteral("PRINT      | ") + QStringLiteral(" pdf bill file:") + file);

    const QString folder = billFolder(model->getInvoiceId());
    bool stored = false;
    try {
        stored = co_await GoogleCloudServices::uploadPdfToGCP(kBucket, kFileName, folder, file);
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("PRINT      |  Error in uploading bill ") + folder + QStringLiteral(": ") +
                         QString::fromUtf8(e.what()));
    }
    // A link to a bill the store does not hold would be a dead link.
    if (!stored) {
        Logger::writeLog(QStringLiteral("PRINT      |  bill ") + folder +
                         QStringLiteral(" was not uploaded, so no link is shared."));
        co_return BillUpload{QString(), true};
    }
    co_return BillUpload{QStringLiteral("Hello! Your bill is ready: Click here to download - ") + billLink(folder), false};
}

QCoro::Task<QString> BillServices::uploadBillToCloud(QWidget *context,
                                                     std::shared_ptr<const AbstractPrintDataModel> model,
                                                     QString billType)
{
    const BillUpload upload = co_await uploadBill(context, std::move(model), std::move(billType));
    co_return upload.message;
}
