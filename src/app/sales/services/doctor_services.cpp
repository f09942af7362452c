/*
 * Sends a doctor to the server as form fields made from the doctor's JSON record, with the same
 * record written to the log. An exception during the request ends in a log line and an empty
 * result.
 */
#include "sales/services/doctor_services.h"

#include "core/logging/logger.h"
#include "core/network/api_constants.h"
#include "core/network/custom_http_client.h"
#include "core/utils/json_values.h"

#include <QJsonObject>
#include <exception>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// One static value behind a reference, so a change made by setSaveTimeoutForTesting holds for all
// later saves.
std::chrono::milliseconds &saveTimeout()
{
    static std::chrono::milliseconds timeout = DoctorServices::kSaveTimeout;
    return timeout;
}

// toString gives an empty text for a value that is not a JSON string, so numbers or flags must
// already be strings in the record.
FormFields formOf(const QJsonObject &record)
{
    FormFields fields;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        fields.insert(it.key(), it.value().toString());
    return fields;
}

} // namespace

void DoctorServices::setSaveTimeoutForTesting(std::chrono::milliseconds timeout)
{
    saveTimeout() = timeout;
}

QCoro::Task<std::optional<HttpResponse>> DoctorServices::saveDoctor(Doctor doctor, QWidget *context)
{
    const QJsonObject record = doctor.toJson();
    const QString recordText = compactJson(record);
    Logger::writeLog(kSalesTag + QStringLiteral(" saving doctor ") + recordText);
    try {
        co_return co_await CustomHttpClient::post(ApiConstants::URL() + QStringLiteral("registerNewDoctor/"),
                                                  RequestBody(formOf(record)), context, false, true, saveTimeout());
    } catch (const std::exception &error) {
        Logger::writeLog(kSalesTag + QStringLiteral(" error while saving doctor ") + recordText + QStringLiteral(" is ")
                         + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}
