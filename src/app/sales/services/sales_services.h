#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <optional>

// REST calls of the sales subsystem that other subsystems use.
class SalesServices {
public:
    // Counts of the online ordering platform and the purchase drafts waiting
    // for review: the decoded reply of a 200, nothing otherwise (and nothing
    // while the application has no page to work with).
    static QCoro::Task<std::optional<QJsonObject>> getNotificationHalvestraOrderService();
};
