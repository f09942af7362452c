#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <chrono>

class QWidget;

// Copies the reference data from the service's environment to the local target.
class DataSyncUtils {
public:
    // The response as the REST client returns it; a transport failure (or no
    // reply within a non-zero time-out) throws.
    static QCoro::Task<HttpResponse> syncIncrementReferenceData(QWidget *context, bool isIncrementSyncing = true,
                                                                std::chrono::milliseconds timeout = {});
};
