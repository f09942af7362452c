#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>

class QWidget;

// Copies the reference data from the service's environment to the local target.
class DataSyncUtils {
public:
    // The response as the REST client returns it; a transport failure throws.
    static QCoro::Task<HttpResponse> syncIncrementReferenceData(QWidget *context, bool isIncrementSyncing = true);
};
