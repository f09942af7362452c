#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QJsonValue>
#include <optional>

class QWidget;

// REST calls of store administration.
class AdminServices {
public:
    // Renames a terminal: the fields ("posID", "posName") as form fields to "updatePos/".
    // The decoded reply of a 200; nothing otherwise or on any failure (logged).
    static QCoro::Task<std::optional<QJsonValue>> updatePosService(FormFields fields, QWidget *context);
};
