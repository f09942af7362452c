#include "purchase/services/purchase_mapping_service.h"

#include "core/calculations/excel_column.h"
#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "purchase/models/purchase_invoice_data.h"

#include <QJsonDocument>
#include <exception>
#include <stdexcept>

QCoro::Task<std::optional<QJsonArray>> getPurchaseMappingService(QString bodyJson, QWidget *context)
{
    try {
        const HttpResponse response = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getPurchaseSkuMapping/"), RequestBody(std::move(bodyJson)), context);
        const std::optional<QJsonDocument> reply = jsonIfOk(response);
        if (!reply)
            co_return std::nullopt;
        if (!reply->isArray())
            throw std::runtime_error("the reply is not a list");
        co_return reply->array();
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
