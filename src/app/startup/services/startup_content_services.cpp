/*
 * Fetches the current store's bill logo and keeps it in the session. The store's ID serves as the
 * folder of the requested document, so SessionContext::currentStoreID has to be set before the
 * call. The session's image is replaced only by a 200 whose JSON says "success".
 */
#include "startup/services/startup_content_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_context.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <exception>

QCoro::Task<void> StartupContentServices::getBrivanaStoreBillLogoService(QWidget *context)
{
    // The pointer turns null when the widget is deleted; after the await nothing here uses the
    // widget.
    QPointer<QWidget> ctx(context);
    if (!ctx)
        co_return;
    try {
        FormFields fields;
        fields.insert(QStringLiteral("file_name"), QStringLiteral("bill_logo.png"));
        fields.insert(QStringLiteral("bucket"), QStringLiteral("brivana_store_documents"));
        fields.insert(QStringLiteral("folder_path"), SessionContext::currentStoreID);
        const HttpResponse reply = co_await CustomHttpClient::post(
            ApiConstants::URL() + QStringLiteral("getDocumentFromGCPStorage/"), fields, ctx.data());
        if (reply.statusCode != 200)
            co_return;
        // A body that is not a JSON object decodes to an empty object, so its "status" is empty
        // and it takes the failure branch.
        const QJsonObject decoded = QJsonDocument::fromJson(reply.body).object();
        if (decoded.value(QLatin1String("status")).toString() == QLatin1String("success")) {
            SessionContext::storeLogoImage = decoded.value(QLatin1String("content")).toString();
            Logger::writeLog(QStringLiteral("Store logo image loaded successfully"));
        } else {
            // The reply of a failure carries no image, so it is short enough to log.
            Logger::writeLog(QStringLiteral("Failed to load store logo image: ") + QString::fromUtf8(reply.body.left(500)));
        }
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error in loading logo image: ") + QString::fromUtf8(error.what()));
    }
}
