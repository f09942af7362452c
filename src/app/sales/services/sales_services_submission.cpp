// The requests of a bill's submission.
#include "sales/services/sales_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QJsonDocument>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> objectIfOk(const HttpResponse &reply)
{
    const auto document = jsonIfOk(reply);
    if (document && document->isObject())
        return document->object();
    return std::nullopt;
}

} // namespace

QJsonObject SalesServices::salesWrapperBody(const QJsonObject &mainOrder, const QJsonObject &auxOrder,
                                            const QString &attachedPrescription, std::optional<qint64> addBalance,
                                            bool isSmallSales, const QString &smallSalesDraftID)
{
    QJsonObject body{{QStringLiteral("mainOrderObject"), mainOrder},
                     {QStringLiteral("auxOrderObject"), auxOrder},
                     {QStringLiteral("attachedPrescription"), attachedPrescription},
                     {QStringLiteral("isSmallSales"), isSmallSales},
                     {QStringLiteral("smallSalesDraftID"), smallSalesDraftID}};
    if (addBalance)
        body.insert(QStringLiteral("addBalance"), *addBalance);
    return body;
}

QCoro::Task<std::optional<QJsonObject>> SalesServices::submitSalesService(QJsonObject mainOrder, QJsonObject auxOrder,
                                                                          QString attachedPrescription,
                                                                          QWidget *context,
                                                                          std::optional<qint64> addBalance,
                                                                          bool isSmallSales, QString smallSalesDraftID)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" submitting sales"));
    try {
        const QString body = compact(
            salesWrapperBody(mainOrder, auxOrder, attachedPrescription, addBalance, isSmallSales, smallSalesDraftID));
        // The body carries the customer and the prescription: logged masked.
        Logger::writeLog(QStringLiteral("requestBody is ") + CustomHttpClient::maskBodyForLog(RequestBody(body)));
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("createSalesOrderWrapper/"), RequestBody(body), context);
        co_return objectIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in submitting sales : ") + QString::fromUtf8(error.what())
                         + QStringLiteral(" "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> SalesServices::submitReturnService(QJsonObject mainReturnOrder,
                                                                           QJsonObject auxReturnOrder,
                                                                           QWidget *context,
                                                                           std::optional<qint64> addBalance)
{
    try {
        QJsonObject request{{QStringLiteral("mainOrderObject"), mainReturnOrder},
                            {QStringLiteral("auxOrderObject"), auxReturnOrder}};
        if (addBalance)
            request.insert(QStringLiteral("addBalance"), *addBalance);
        const QString body = compact(request);
        Logger::writeLog(QStringLiteral("requestBody is ") + CustomHttpClient::maskBodyForLog(RequestBody(body)));
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("salesReturnWrapper/"), RequestBody(body), context);
        co_return objectIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in submitting sales : ") + QString::fromUtf8(error.what())
                         + QStringLiteral(" "));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> SalesServices::updateSalesLinkTable(QString userID, QString mainInvoiceID,
                                                                            QString auxInvoiceID, QString mainReturnID,
                                                                            QString auxReturnID, QWidget *context)
{
    try {
        const QString body = compact(QJsonObject{{QStringLiteral("userID"), userID},
                                                 {QStringLiteral("pakkaSaleID"), mainInvoiceID},
                                                 {QStringLiteral("kachaSaleID"), auxInvoiceID},
                                                 {QStringLiteral("returnSaleID"), mainReturnID},
                                                 {QStringLiteral("auxReturnID"), auxReturnID}});
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("updateSalesLinkTable/"), RequestBody(body), context);
        co_return objectIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error in updateSalesLinkTable : ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}
