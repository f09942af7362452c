#include "purchase/services/purchase_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"
#include "purchase/models/purchase_view_model.h"

#include <QJsonObject>
#include <QPointer>
#include <exception>
#include <stdexcept>

namespace {
const QString kModuleTag = QStringLiteral("PURCHASE   | ");
}

QCoro::Task<std::optional<QJsonDocument>> changePurchaseDraftStatus(QString draftID, QString invoiceNo,
                                                                    QWidget *context, QString draftType)
{
    Logger::writeLog(kModuleTag + QStringLiteral(" purchase done successfully. Now deleting draft for this draftID: ")
                     + draftID);
    try {
        const QString base = draftType == QLatin1String("aiUpload") ? ApiConstants::onlineURL() : ApiConstants::URL();
        const QJsonObject body{{QStringLiteral("draftID"), draftID}, {QStringLiteral("invoiceNo"), invoiceNo}};
        const QString text = compactJson(body);
        const HttpResponse response = co_await CustomHttpClient::post(
            base + QStringLiteral("updatePurchaseDraftStatus/"), RequestBody(text), context);
        co_return jsonIfOk(response);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting purchase draft notifications: ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonObject> getSupplierByIDService(QJsonObject query, QWidget *context)
{
    try {
        FormFields fields;
        for (auto it = query.begin(); it != query.end(); ++it)
            fields.insert(it.key(), it->toString());
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("getSupplierByID/"), fields, context);
        if (const auto reply = jsonIfOk(response); reply && reply->isObject())
            co_return reply->object();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting supplier : ") + QString::fromUtf8(error.what()));
    }
    co_return QJsonObject();
}

QCoro::Task<std::optional<QJsonValue>> getSuppliersService(QWidget *context)
{
    try {
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("get_suppliers/"), FormFields(), context);
        const std::optional<QJsonDocument> reply = response.json();
        if (!reply)
            throw std::runtime_error("the reply is not JSON");
        co_return reply->isArray() ? QJsonValue(reply->array()) : QJsonValue(reply->object());
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getSuppliers : ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

void updatePurchaseListUI(const QJsonObject &entry)
{
    PurchaseViewModel::session().mergeStoredEntry(entry);
}
