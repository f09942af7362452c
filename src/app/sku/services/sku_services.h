#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <optional>

class QWidget;

// Creates a SKU (or asks for one) from the fields of the create-SKU form. The
// decoded reply ("skuID", "gst") on status 200; nothing on another status, and
// nothing with the log line "Error in uploading sku: ..." when the service
// cannot be reached or its reply is not a JSON object.
QCoro::Task<std::optional<QJsonObject>> uploadOrRequestNewSku(QJsonObject sku, QWidget *context);
