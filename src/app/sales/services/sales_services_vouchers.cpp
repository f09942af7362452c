// Voucher look-up, redemption OTP and the payment QR request of the payment dialog.
#include "sales/services/sales_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("SALES      | ");

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Looks a voucher up by its code. An empty list is returned as a list, so callers must check for
// entries as well as for nullopt.
QCoro::Task<std::optional<QJsonArray>> SalesServices::getVoucherDataService(QString code, QWidget *context)
{
    FormFields form;
    form.insert(QStringLiteral("voucherCode"), code);
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getVoucherDetailsForVoucherCode/"), RequestBody(form), context);
        // A refused request ends here without a log line; only exceptions are logged by this
        // function.
        if (reply.statusCode != 200)
            co_return std::nullopt;
        const auto document = reply.json();
        // The throw is caught just below, so a 200 reply of the wrong shape is logged and then
        // reported as nullopt like other failures.
        if (!document || !document->isArray())
            throw std::runtime_error("the voucher reply is not a list");
        co_return document->array();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while fetching voucher: ") + errorText(error));
    }
    co_return std::nullopt;
}

// Hands back the reply's body as plain text, without parsing it. A 200 reply with an empty body
// gives an empty string, which is still a value and not nullopt.
QCoro::Task<std::optional<QString>> SalesServices::requestRedemptionOTPService(QString code, QWidget *context)
{
    FormFields form;
    form.insert(QStringLiteral("voucherCode"), code);
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("generateRedemptionOTP/"), RequestBody(form), context);
        if (reply.statusCode == 200)
            co_return reply.bodyText();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while request voucher redemption otp: ") + errorText(error));
    }
    co_return std::nullopt;
}

// Yields true or nullopt, never false. A refused code and a failed connection look the same to the
// caller, and only the status is judged; the reply's body isn't read.
QCoro::Task<std::optional<bool>> SalesServices::verifyVoucherOTPService(FormFields fields, QWidget *context)
{
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("verifyRedemptionOTP/"), RequestBody(fields), context);
        if (reply.statusCode == 200)
            co_return true;
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("An error occurred while request voucher redemption otp: ") + errorText(error));
    }
    co_return std::nullopt;
}

// Asks for a payment QR and returns the reply's JSON in whatever shape it has. The amount is a
// whole number and is sent unchanged as a JSON number.
QCoro::Task<std::optional<QJsonDocument>> SalesServices::generatePaymentQrRequest(qint64 amount, QString customerName,
                                                                                  QWidget *context)
{
    Logger::writeLog(kTag + QStringLiteral(" generating payment QR request for customer: ") + customerName
                     + QStringLiteral(", amount: ") + QString::number(amount));
    const QJsonObject body{{QStringLiteral("amount"), amount}, {QStringLiteral("customerName"), customerName}};
    try {
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("generatePaymentQrRequest/"),
            RequestBody(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))), context);
        // Unlike the voucher requests, a status other than 200 is logged here with its number
        // before giving up.
        if (reply.statusCode != 200) {
            Logger::writeLog(kTag + QStringLiteral(" Error in generatePaymentQrRequest: ")
                             + QString::number(reply.statusCode));
            co_return std::nullopt;
        }
        // Parsed only after the status check, so an error page isn't mistaken for a malformed
        // reply.
        const auto document = reply.json();
        if (!document)
            throw std::runtime_error("the reply is not JSON");
        co_return document;
    } catch (const std::exception &error) {
        Logger::writeLog(kTag + QStringLiteral(" Error in generatePaymentQrRequest: ") + errorText(error));
    }
    co_return std::nullopt;
}
