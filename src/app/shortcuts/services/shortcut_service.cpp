/*
 * Requests a shortcut template by name for the current store and turns the reply into a
 * ShortcutTemplate. The reply passes a status check, then a check for the empty object, then the
 * template parser. Exceptions from any of these steps are caught inside the coroutine, so a caller
 * has just one failure to handle: an empty result.
 */
#include "shortcuts/services/shortcut_service.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/session/session_context.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

namespace {
void log(const QString &line)
{
    Logger::writeLog(QStringLiteral("SHORTCUT_SERVICE: ") + line, true);
}

// Every value percent-encoded, so no name or store ID can add or change a parameter.
QUrl templateUrl(const QString &templateName, const QString &storeID)
{
    // QUrlQuery leaves "+" (a space to many servers) and ready-made "%xx" as
    // they are: the values go in already encoded.
    QUrlQuery query;
    // A name such as "A+B" goes in as "A%2BB", and "50%" as "50%25".
    query.addQueryItem(QStringLiteral("templateName"), QString::fromLatin1(QUrl::toPercentEncoding(templateName)));
    query.addQueryItem(QStringLiteral("storeID"), QString::fromLatin1(QUrl::toPercentEncoding(storeID)));
    QUrl url(ApiConstants::URL() + QStringLiteral("getShortcutsByName/"));
    // Fully encoded output and strict mode pass the query on as it stands, so the percent signs
    // made above are not reinterpreted.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}
} // namespace

// The name is taken by value because the coroutine still reads it after the wait, when a caller's
// string may be gone.
QCoro::Task<std::optional<ShortcutTemplate>> ShortcutService::fetchShortcutTemplate(QString templateName,
                                                                                     QWidget *context)
{
    log(QStringLiteral("Fetching shortcut template: ") + templateName);
    try {
        const QString uri = templateUrl(templateName, SessionContext::currentStoreID).toString(QUrl::FullyEncoded);
        const std::optional<HttpResponse> reply = co_await CustomHttpClient::get(uri, context);
        // Thrown so that the handler below logs it like any other failure.
        if (!reply)
            throw std::runtime_error("no screen to send the request from");
        if (reply->statusCode != 200) {
            log(QStringLiteral("Error fetching template: ") + QString::number(reply->statusCode));
            co_return std::nullopt;
        }
        const QJsonDocument decoded = QJsonDocument::fromJson(reply->body);
        // The server can answer 200 with {} for an unknown name. A body that is not JSON gives a
        // document that is no object, so it passes this test and goes on to the parser.
        if (decoded.isObject() && decoded.object().isEmpty()) {
            log(QStringLiteral("Template not found: ") + templateName);
            co_return std::nullopt;
        }
        ShortcutTemplate loaded = ShortcutTemplate::fromJsonText(reply->body);
        log(QStringLiteral("Successfully loaded template: ") + loaded.templateName + QStringLiteral(" with modules: [")
            + loaded.getAvailableModules().join(QStringLiteral(", ")) + QLatin1Char(']'));
        co_return loaded;
    } catch (const std::exception &e) {
        log(QStringLiteral("Exception while fetching template: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log(QStringLiteral("Exception while fetching template: unknown error"));
    }
    co_return std::nullopt;
}
