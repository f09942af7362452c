#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

class QWidget;

// The SKU services the catalogue and other subsystems share. Each request
// gives nothing on a refusal (the response policy has spoken) and nothing,
// with its own log line, when the service cannot be reached or its reply is
// not a JSON object.

// The SKUs whose names match the text ("result": each with at least "skuID"
// and "medicine_name"). Asks for 10 with the fixed request number "10"; a
// reply is never dropped as stale.
QCoro::Task<std::optional<QJsonArray>> searchProductBySKUService(QString searchText, QWidget *context);

// Creates a SKU, or updates the one a non-empty "skuID" names. The decoded
// reply ("skuID", "gst") on status 200.
QCoro::Task<std::optional<QJsonObject>> uploadOrRequestNewSku(QJsonObject sku, QWidget *context);

// "rackNo", "boxNo" and "sellLoose" of the SKU in the store the request's
// headers name. A non-zero time-out bounds the wait.
QCoro::Task<std::optional<QJsonObject>> getStoreSpecificDetailsService(QString skuID, QWidget *context,
                                                                       std::chrono::milliseconds timeout = {});

// With onlyCheck, whether the SKU may go ("canDelete"); without it deletes
// the SKU, and any reply counts as done.
QCoro::Task<std::optional<QJsonObject>> deleteSkuService(QString skuID, QWidget *context, bool onlyCheck = false);

// Marks aliasSkuID a duplicate of skuID, which stays in the catalogue under skuName.
QCoro::Task<std::optional<QJsonObject>> markSkuDuplicateService(QString skuID, QString aliasSkuID, QString skuName,
                                                                QWidget *context);

// Whether loose selling is forbidden for the packaging type (an exact entry of
// the restrictions' "packagingType") or the pack (holding an entry of their
// "pack", case kept). No restrictions forbid nothing.
bool restrictSellLoose(const QString &packagingType, const QString &pack);
