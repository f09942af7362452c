#pragma once

#include "core/models/doctor.h"
#include "core/network/http_response.h"

#include <QCoroTask>
#include <chrono>
#include <optional>

class QWidget;

// REST calls of the doctor register.
class DoctorServices {
public:
    // How long a save waits for the server before it counts as unanswered.
    static constexpr std::chrono::milliseconds kSaveTimeout{30000};
    static void setSaveTimeoutForTesting(std::chrono::milliseconds timeout);

    // Registers a new doctor or replaces the store's record of an edited one
    // (the server matches them). The reply whatever its status; nothing, after
    // a log line, when the request failed or went unanswered.
    static QCoro::Task<std::optional<HttpResponse>> saveDoctor(Doctor doctor, QWidget *context);
    // The doctors whose name or registration number holds the text: the
    // response whatever its status. Transport failures are passed on.
    static QCoro::Task<std::optional<HttpResponse>> searchDoctorByNameRegNoService(QString text, QWidget *context);
};
