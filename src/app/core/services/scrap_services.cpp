/*
 * Looks medicines up in two steps: a search by name returns candidates, and a second request turns
 * one candidate's name and address into its details. Both methods post form fields, pass the
 * response through the same status and JSON check, then test the shape they expect. Problems found
 * on the way are thrown as exceptions and caught inside the method, so the caller sees an empty
 * result and the reason goes to the log.
 */
#include "core/services/scrap_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace {

// Endpoint names are appended directly to the base, so "host/find" must become "host/find/" first;
// a base that already ends in a slash is unchanged.
QString withSlash(QString url)
{
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

// Throws, so it belongs inside the try blocks of the two lookups; being noreturn, it lets the code
// after a failed check rely on that check.
[[noreturn]] void fail(const std::string &why)
{
    throw std::runtime_error(why);
}

// The reply's JSON, or a failure naming what was wrong with it.
QJsonDocument decodedReply(const HttpResponse &response)
{
    // The status is tested before the body, so an error page is reported as, say, "status 502" and
    // not as bad JSON.
    if (response.statusCode != 200)
        fail("status " + std::to_string(response.statusCode));
    const std::optional<QJsonDocument> decoded = response.json();
    if (!decoded)
        fail("the reply is not JSON");
    return *decoded;
}

} // namespace

QString ScrapServices::medicineSearchBaseUrl()
{
    // Read on each call; a variable that is set but empty counts as unset.
    if (const QByteArray env = qgetenv("BRIVANA_MEDICINE_SEARCH_URL"); !env.isEmpty())
        return withSlash(QString::fromUtf8(env));
    return ApiConstants::URL() + QStringLiteral("medicineSearch/");
}

QCoro::Task<QList<QJsonObject>> ScrapServices::searchMedicineNameOnWeb(QString medicineName, QWidget *context)
{
    try {
        // A foreign service: it gets the name and nothing of the session.
        FormFields fields;
        fields.insert(QStringLiteral("medicine_name"), medicineName);
        const HttpResponse response = co_await CustomHttpClient::postWithoutSessionHeaders(
            medicineSearchBaseUrl() + QStringLiteral("searchMedicineFromWeb/"), fields, context);
        const QJsonDocument decoded = decodedReply(response);
        if (!decoded.isArray())
            fail("the reply is not a list");
        QList<QJsonObject> candidates;
        const QJsonArray entries = decoded.array();
        for (const QJsonValue &entry : entries) {
            // A candidate that names no page cannot be looked up; it is left out.
            const QJsonObject candidate = entry.toObject();
            // An entry that is not an object converts to an empty one and is dropped here too.
            // Empty texts still pass.
            if (candidate.value(QLatin1String("medicine_name")).isString()
                && candidate.value(QLatin1String("medicine_url")).isString())
                candidates << candidate;
        }
        co_return candidates;
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("error in searchMedicineNameOnWeb :  ") + QString::fromUtf8(e.what()));
    }
    // Reached after a failure; the caller cannot tell this from a search without hits.
    co_return QList<QJsonObject>{};
}

QCoro::Task<QJsonObject> ScrapServices::scrapMedicineNameOnWeb(QString medicineName, QString medicineUrl,
                                                               QWidget *context)
{
    try {
        FormFields fields;
        fields.insert(QStringLiteral("medicine_url"), medicineUrl);
        fields.insert(QStringLiteral("medicine_name"), medicineName);
        const HttpResponse response =
            co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("scrapMedicineFromWeb/"), fields, context);
        const QJsonDocument decoded = decodedReply(response);
        if (!decoded.isObject())
            fail("the reply is not an object");
        co_return decoded.object();
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("error in scrapMedicineNameOnWeb :  ") + QString::fromUtf8(e.what()));
    }
    co_return QJsonObject{};
}
