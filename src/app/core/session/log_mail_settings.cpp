#include "core/session/log_mail_settings.h"

#include <QJsonObject>
#include <QJsonValue>

QString LogMailSettings::mailID;
QString LogMailSettings::appPassKey;
QString LogMailSettings::recieverMailID;

bool LogMailSettings::fillFrom(const QJsonValue &document, QString *badKey)
{
    const QJsonObject object = document.toObject();
    const std::pair<const char *, QString *> fields[] = {
        {"mailID", &mailID}, {"appPassKey", &appPassKey}, {"recieverMailID", &recieverMailID}};
    for (const auto &[key, target] : fields) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) {
            if (badKey)
                *badKey = QLatin1String(key);
            return false;
        }
        *target = value.toString();
    }
    return true;
}

void LogMailSettings::resetForTesting()
{
    mailID.clear();
    appPassKey.clear();
    recieverMailID.clear();
}
