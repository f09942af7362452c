#include "purchase/services/purchase_mapping_service.h"

#include "core/calculations/excel_column.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/network/json_body.h"
#include "purchase/models/purchase_invoice_data.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {
constexpr qsizetype kPrepareOffThreadFrom = 64 * 1024;
}

QCoro::Task<std::optional<QJsonArray>> getPurchaseMappingService(QString bodyJson, QWidget *context)
{
    try {
        // Awaited things are named: GCC 12 destroys a temporary of an awaited expression twice.
        const QString address = ApiConstants::URL() + QStringLiteral("getPurchaseSkuMapping/");
        // A whole supplier file's names run to megabytes: their bytes and masked log text
        // are made off the UI thread.
        CustomHttpClient::PreparedBody prepared;
        if (bodyJson.size() < kPrepareOffThreadFrom) {
            prepared = CustomHttpClient::prepareBody(RequestBody(std::move(bodyJson)));
        } else {
            const auto out = std::make_shared<CustomHttpClient::PreparedBody>();
            QFuture<void> preparing = QtConcurrent::run([out, body = std::move(bodyJson)]() mutable {
                *out = CustomHttpClient::prepareBody(RequestBody(std::move(body)));
            });
            co_await preparing;
            prepared = std::move(*out);
        }
        QCoro::Task<HttpResponse> sending = CustomHttpClient::postPrepared(address, std::move(prepared), context);
        const HttpResponse response = co_await std::move(sending);
        if (response.statusCode != 200)
            co_return std::nullopt;
        // A whole supplier file's reply runs to megabytes: it is decoded off the UI thread.
        QFuture<std::optional<QJsonValue>> decoding =
            QtConcurrent::run([response] { return decodeJsonBody(response); });
        const std::optional<QJsonValue> reply = co_await decoding;
        if (!reply)
            throw std::runtime_error("the reply is not JSON");
        if (!reply->isArray())
            throw std::runtime_error("the reply is not a list");
        co_return reply->toArray();
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in getting latest purchase : ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

std::optional<int> getExcelIndex(const QString &letters)
{
    return excelColumnIndex(letters);
}

QString selectedSupplierID()
{
    return PurchaseInvoiceData::selectedSupplier().supplierID;
}
