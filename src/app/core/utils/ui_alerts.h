#pragma once

#include <QCoroTask>
#include <QVariantMap>
#include <QWidget>

// Alert records that start-up and migration build when the local status
// store cannot be reached. Delivery has no endpoint in this system yet.
class UIAlerts {
public:
    static constexpr bool kIsOfflineBuild = false;

    static QVariantMap registerUIAlertForMongoConnectionError(QWidget *context);
    static QVariantMap registerUIAlertToCloud(const QVariantMap &alertData, const QVariantMap &stackInfo,
                                              const QString &error);
    // The delivery hook: sends nothing and completes at once.
    static void addUIAlertService();
    // Hands an alert record on: with no delivery endpoint yet it is written to
    // the log as one line of JSON and the task completes.
    static QCoro::Task<void> addUIAlertService(QVariantMap record);
};
