#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <chrono>
#include <optional>

class QWidget;

// REST calls of the sales subsystem that other subsystems use.
class SalesServices {
public:
    // Counts of the online ordering platform and the purchase drafts waiting
    // for review: the decoded reply of a 200, nothing otherwise (and nothing
    // while the application has no page to work with).
    static QCoro::Task<std::optional<QJsonObject>> getNotificationHalvestraOrderService();
    // The ordering platform's configuration under the key: the reply's
    // "result" object of a 200, nothing otherwise. Transport failures (a
    // passed time-out among them) are passed on.
    static QCoro::Task<std::optional<QJsonObject>> getHalvestraConf(QString key, QWidget *context,
                                                                    std::chrono::milliseconds timeout = {});
};
