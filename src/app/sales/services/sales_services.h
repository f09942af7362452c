#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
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

    // --- Past-bill updates and the compact counter ---
    // Posts the edited past sale ("updateSalesDetails/"), with "addBalance" when
    // given: the decoded reply of a 200, nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> updateSalesOrderService(QWidget *context, QJsonObject body,
                                                                           std::optional<qint64> addBalance = {});
    // Posts the edited past return ("updateReturnDetails/").
    static QCoro::Task<std::optional<QJsonObject>> updateReturnOrderService(QWidget *context, QJsonObject body);
    // The next invoice number ("getInvoiceNumber/"), empty on failure.
    static QCoro::Task<QString> generateOrderIdSuffix(QWidget *context);
    // The customer records of the walk-in number "0000000000".
    static QCoro::Task<std::optional<QJsonArray>> getUserByContactNumber(QWidget *context);
    // {"medicineArray": [...]} stored as this terminal's auto-draft document.
    // The request gives up after the time-out, so a stalled save never holds
    // the saves behind it.
    static QCoro::Task<std::optional<QJsonDocument>> saveSmallSalesAutoDraftService(
        QJsonObject body, QWidget *context, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // {"draftID": id} or {"deleteAll": true}.
    static QCoro::Task<std::optional<QJsonDocument>> deleteSmallSalesAutoDraftService(QJsonObject body,
                                                                                       QWidget *context);
    // The stored auto-draft documents (the reply's "drafts" text decoded), nothing on failure.
    static QCoro::Task<std::optional<QJsonArray>> getSmallSalesDraftService(QWidget *context);
    // --- end of past-bill updates and compact counter ---
};
