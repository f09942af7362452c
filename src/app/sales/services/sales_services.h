#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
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

    // Item rows: the stock of a picked item and the alternates of an item or a salt.
    // The inventory reply of the SKU (a list whose first element is the SKU
    // record with its "batches") of a 200; nothing for another status, a reply
    // that is no list, or a failed request (logged).
    static QCoro::Task<std::optional<QJsonArray>> getInventoryForProductService(QString skuID, QWidget *context);
    // The "alternateInventoryDetails" of a 200 (empty when the key is missing);
    // nothing for another status. Transport failures are logged and passed on.
    static QCoro::Task<std::optional<QJsonArray>> getAlternateDetailsService(QString skuID, double sellRate,
                                                                             double purchaseRate, QWidget *context);
    // The same reply for the SKUs of a salt composition.
    static QCoro::Task<std::optional<QJsonArray>>
    getMedicineDetailsUsingSaltCompositionService(QString salt, QString skuID, QWidget *context);
    // The query of the alternates request ("skuID=...&sellRate=...&...").
    static QString alternatesQuery(const QString &skuID, double sellRate, double purchaseRate);
    // The JSON text of the salt request, its keys in the service's order.
    static QString saltCompositionBody(const QString &salt, const QString &skuID);

    // Drafts and past sales of the bill tabs.
    // Saves a main-sales draft (JSON text, members in the order given): the
    // decoded reply of a 200 ({"draftID"}), nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> saveEditMainSalesDraftService(QString recordText, QWidget *context);
    // Past sales of a customer (form "userID" and "skuID", or "date"): the
    // decoded reply of a 200, nothing otherwise.
    static QCoro::Task<std::optional<QJsonDocument>> fetchSalesHistoryService(FormFields form, QWidget *context);
    // The customer's past returns of one SKU: the decoded list of a 200,
    // nothing otherwise.
    static QCoro::Task<std::optional<QJsonArray>> getReturnSalesDetailsService(QString skuID, QString userID,
                                                                               QWidget *context);
    // Item search of the bill rows. Both post the typed text with the request
    // number and return the decoded reply object; an empty object when the
    // request fails, the status is not 200 or the body is not an object.
    static QCoro::Task<QJsonObject> searchProductForSalesService(QString text, qint64 requestID, QWidget *context);
    static QCoro::Task<QJsonObject> searchSaltForSalesService(QString text, qint64 requestID, QWidget *context);
    // The JSON texts of the two search requests, keys in the service's order.
    static QString productSearchBody(const QString &text, qint64 requestID);
    static QString saltSearchBody(const QString &text, qint64 requestID);
    // The stock of several SKUs in one request: the reply list, one entry per
    // SKU in the order sent; an empty list for another status or any failure.
    static QCoro::Task<QJsonArray> getInventoryForMultipleProductsService(QStringList skuIDs, QWidget *context);
};
