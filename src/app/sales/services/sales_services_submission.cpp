// The requests of a bill's submission.
#include "sales/services/sales_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "sales/utils/json_text_writer.h"

#include <QJsonDocument>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// An order passed as no bytes becomes an empty object. The writer copies raw text as it stands, so
// without this the body would read "auxOrderObject":, and would not parse.
QByteArray orEmpty(const QByteArray &order)
{
    return order.isEmpty() ? QByteArrayLiteral("{}") : order;
}

// Lets through only a reply whose document is an object. The sale, return and link requests all
// report failure through this one nullopt.
std::optional<QJsonObject> objectIfOk(const HttpResponse &reply)
{
    const auto document = jsonIfOk(reply);
    if (document && document->isObject())
        return document->object();
    return std::nullopt;
}

} // namespace

// Gives the submission body as an object. It writes the text with salesWrapperText and parses it
// back, so the keys are spelled in one place and both forms stay in step.
QJsonObject SalesServices::salesWrapperBody(const QJsonObject &mainOrder, const QJsonObject &auxOrder,
                                            const QString &attachedPrescription, std::optional<qint64> addBalance,
                                            bool isSmallSales, const QString &smallSalesDraftID)
{
    // If an order's text made the whole invalid, the parse would give a null document and this an
    // empty object.
    return QJsonDocument::fromJson(salesWrapperText(QJsonDocument(mainOrder).toJson(QJsonDocument::Compact),
                                                    QJsonDocument(auxOrder).toJson(QJsonDocument::Compact),
                                                    attachedPrescription, addBalance, isSmallSales, smallSalesDraftID))
        .object();
}

// The order texts are inserted without being parsed, so each must be one complete JSON value or be
// empty. With both empty, no prescription, no draft and no balance the result is
// {"mainOrderObject":{},"auxOrderObject":{},"attachedPrescription":"","isSmallSales":false,"smallSalesDraftID":""}.
QByteArray SalesServices::salesWrapperText(const QByteArray &mainOrderText, const QByteArray &auxOrderText,
                                           const QString &attachedPrescription, std::optional<qint64> addBalance,
                                           bool isSmallSales, const QString &smallSalesDraftID)
{
    JsonTextWriter out;
    // Members come out in the order of these calls, whereas a QJsonObject would sort them by key.
    out.beginObject()
        .key(QLatin1StringView("mainOrderObject")).raw(orEmpty(mainOrderText))
        .key(QLatin1StringView("auxOrderObject")).raw(orEmpty(auxOrderText))
        .key(QLatin1StringView("attachedPrescription")).value(attachedPrescription)
        .key(QLatin1StringView("isSmallSales")).value(isSmallSales)
        .key(QLatin1StringView("smallSalesDraftID")).value(smallSalesDraftID);
    // The key is written only when a balance was given, so a balance of 0 is still sent and an
    // absent one leaves no trace.
    if (addBalance)
        out.key(QLatin1StringView("addBalance")).value(*addBalance);
    out.endObject();
    return out.text();
}

// For callers holding objects. It serialises both orders and hands over to the text overload,
// which does the logging, sending and error handling.
QCoro::Task<std::optional<QJsonObject>> SalesServices::submitSalesService(QJsonObject mainOrder, QJsonObject auxOrder,
                                                                          QString attachedPrescription,
                                                                          QWidget *context,
                                                                          std::optional<qint64> addBalance,
                                                                          bool isSmallSales, QString smallSalesDraftID)
{
    // The QByteArray arguments select the other overload; passing the objects on would make this
    // function call itself.
    co_return co_await submitSalesService(QJsonDocument(mainOrder).toJson(QJsonDocument::Compact),
                                          QJsonDocument(auxOrder).toJson(QJsonDocument::Compact),
                                          attachedPrescription, context, addBalance, isSmallSales, smallSalesDraftID);
}

// Takes orders already written as JSON text, so long bills need not be built as objects first. The
// parameters are held by value in the coroutine frame and outlive the caller's own copies while
// the request is pending.
QCoro::Task<std::optional<QJsonObject>> SalesServices::submitSalesService(QByteArray mainOrderText,
                                                                          QByteArray auxOrderText,
                                                                          QString attachedPrescription,
                                                                          QWidget *context,
                                                                          std::optional<qint64> addBalance,
                                                                          bool isSmallSales, QString smallSalesDraftID)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" submitting sales"));
    try {
        // Built once and used for both the log line and the request, so what is logged is the
        // masked form of exactly what is sent.
        const QString body = QString::fromUtf8(salesWrapperText(mainOrderText, auxOrderText, attachedPrescription,
                                                                addBalance, isSmallSales, smallSalesDraftID));
        // The body carries the customer and the prescription: logged masked.
        Logger::writeLog(QStringLiteral("requestBody is ") + CustomHttpClient::maskBodyForLog(RequestBody(body)));
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("createSalesOrderWrapper/"), RequestBody(body), context);
        // Sent at most once from here: a reply without an object gives nullopt with no retry, and
        // that alone doesn't tell the caller whether the server stored the bill.
        co_return objectIfOk(reply);
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Error in submitting sales : ") + QString::fromUtf8(error.what())
                         + QStringLiteral(" "));
    }
    co_return std::nullopt;
}

// Object form of the return submission; the text overload below does the work.
QCoro::Task<std::optional<QJsonObject>> SalesServices::submitReturnService(QJsonObject mainReturnOrder,
                                                                           QJsonObject auxReturnOrder,
                                                                           QWidget *context,
                                                                           std::optional<qint64> addBalance)
{
    co_return co_await submitReturnService(QJsonDocument(mainReturnOrder).toJson(QJsonDocument::Compact),
                                           QJsonDocument(auxReturnOrder).toJson(QJsonDocument::Compact), context,
                                           addBalance);
}

// Sends the same two order keys as a sale but none of the prescription, compact-sale or draft
// members, which is why it writes its own wrapper and doesn't call salesWrapperText.
QCoro::Task<std::optional<QJsonObject>> SalesServices::submitReturnService(QByteArray mainReturnText,
                                                                           QByteArray auxReturnText,
                                                                           QWidget *context,
                                                                           std::optional<qint64> addBalance)
{
    try {
        JsonTextWriter out;
        // Each key must be followed by exactly one value. The orEmpty calls keep that true when a
        // return has only one of its two orders.
        out.beginObject()
            .key(QLatin1StringView("mainOrderObject")).raw(orEmpty(mainReturnText))
            .key(QLatin1StringView("auxOrderObject")).raw(orEmpty(auxReturnText));
        // Must come before endObject, while the object is still open.
        if (addBalance)
            out.key(QLatin1StringView("addBalance")).value(*addBalance);
        out.endObject();
        const QString body = QString::fromUtf8(out.text());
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

// Sends the IDs of a sale and its return together. All five members are present in every request;
// an ID the caller leaves empty goes out as an empty string, not as a missing key.
QCoro::Task<std::optional<QJsonObject>> SalesServices::updateSalesLinkTable(QString userID, QString mainInvoiceID,
                                                                            QString auxInvoiceID, QString mainReturnID,
                                                                            QString auxReturnID, QWidget *context)
{
    try {
        // Three keys differ from the parameter names: mainInvoiceID is sent as pakkaSaleID,
        // auxInvoiceID as kachaSaleID and mainReturnID as returnSaleID. Swapping two arguments
        // would compile, since all are strings.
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
