/*
 * Makes a bill's PDF, uploads it and words the message that shares its link. uploadBill() holds
 * the whole path: it checks the model and the network, generates the file, stores it in the
 * invoice's folder and accepts the answered link only in the expected shape. uploadBillToCloud()
 * runs the same path and passes on the text alone.
 */
#include "printing/services/bill_services.h"

#include "core/cloud/google_cloud_services.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "printing/pdf/pdf_generator.h"
#include "widgets/network_state.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <exception>
#include <optional>

namespace {

// The link path an upload answers: "mybill/" and one padded base64url token, nothing that
// could lead anywhere else on the bill page.
bool isBillLinkPath(const QString &path)
{
    // At least sixteen token characters are required and both ends are anchored: "mybill/abc" is
    // refused, and so is a path with a second slash or a query.
    static const QRegularExpression shape(QStringLiteral("^mybill/[A-Za-z0-9_-]{16,}={0,2}$"));
    return shape.match(path).hasMatch();
}

} // namespace

const QString BillServices::kBucket = QStringLiteral("brivana_retail_sales_documents");
const QString BillServices::kFileName = QStringLiteral("bill.pdf");

// "A/24/7" becomes "A_24_7", one folder name instead of three levels.
QString BillServices::billFolder(const QString &invoiceId)
{
    QString folder = invoiceId;
    folder.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder;
}

QString BillServices::billPageBaseUrl()
{
    // The variable is read at each call, and a value of spaces alone counts as unset.
    QString url = qEnvironmentVariable("BRIVANA_BILL_PAGE_URL").trimmed();
    if (url.isEmpty())
        return ApiConstants::URL();
    // billLink() simply joins the two parts, so the separating slash has to be present here.
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString BillServices::billLink(const QString &linkPath)
{
    return billPageBaseUrl() + linkPath;
}

// The model and bill type are taken by value so that the coroutine keeps its own copies while it
// is suspended.
QCoro::Task<BillUpload> BillServices::uploadBill(QWidget *, std::shared_ptr<const AbstractPrintDataModel> model,
                                                 QString billType)
{
    // This exit and the next leave `failed` false, because no upload was tried.
    if (!model->supportsCloudUpload()) {
        Logger::writeLog(QStringLiteral("PRINT      |  model does not support cloud upload."));
        co_return BillUpload{};
    }
    if (!co_await stateOfNetwork()) {
        Logger::writeLog(QStringLiteral("Internet not there so this feature will not work"));
        co_return BillUpload{};
    }
    Logger::writeLog(QStringLiteral("PRINT      |  generating pdf bill..."));
    // This stands outside the try block, so an exception from the PDF generation reaches the
    // caller instead of counting as a failed upload.
    const QString file = co_await pdf_generator::generatePDFDefault(billType, model);
    Logger::writeLog(QStringLiteral("PRINT      | ") + QStringLiteral(" pdf bill file:") + file);

    const QString folder = billFolder(model->getInvoiceId());
    std::optional<QJsonObject> stored;
    // An exception leaves `stored` empty and so ends in the same branch as an upload that answers
    // nothing.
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
    // Only the service knows the bill's token; a link made up here could be guessed by anyone.
    const QString linkPath = stored->value(QLatin1String("link")).toString();
    // A missing "link", or one that is not a string, reads as empty text and fails this check as
    // well.
    if (!isBillLinkPath(linkPath)) {
        Logger::writeLog(QStringLiteral("PRINT      |  bill ") + folder +
                         QStringLiteral(" was stored without a link, so no link is shared."));
        co_return BillUpload{QString(), true};
    }
    co_return BillUpload{QStringLiteral("Hello! Your bill is ready: Click here to download - ") + billLink(linkPath),
                         false};
}

QCoro::Task<QString> BillServices::uploadBillToCloud(QWidget *context,
                                                     std::shared_ptr<const AbstractPrintDataModel> model,
                                                     QString billType)
{
    const BillUpload upload = co_await uploadBill(context, std::move(model), std::move(billType));
    co_return upload.message;
}
