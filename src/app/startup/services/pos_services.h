#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QJsonValue>
#include <optional>

class QWidget;

// REST calls of the terminal registration.
class POSServices {
public:
    // The terminal this machine is registered as in the header's store: posts "uuid" to
    // "posExistsWithUuidStoreID/". The decoded reply of a 200 (an object, or a text for an
    // unknown machine); nothing otherwise or on any failure (logged).
    static QCoro::Task<std::optional<QJsonValue>> getPosValidationService(QWidget *context);
    // Registers this machine with the given form fields at "createPos/". The decoded reply
    // whatever its status (logged); nothing when there is no reply or it is not JSON (logged).
    static QCoro::Task<std::optional<QJsonValue>> createPOS(QWidget *context, FormFields fields);
    // Quick onboarding's hand-off to the sync; there is nothing to start yet.
    static QCoro::Task<void> triggerOnboardingSync();
};
