#pragma once

#include "core/network/http_response.h"

#include <QByteArray>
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

    // Submission of a bill: the sale and return wrappers and the link of the
    // created bills. Each gives the decoded reply object of a 200, nothing
    // otherwise (exceptions logged).
    // Posts "createSalesOrderWrapper/": both orders in one request.
    static QCoro::Task<std::optional<QJsonObject>>
    submitSalesService(QJsonObject mainOrder, QJsonObject auxOrder, QString attachedPrescription, QWidget *context,
                       std::optional<qint64> addBalance = std::nullopt, bool isSmallSales = false,
                       QString smallSalesDraftID = QString());
    // The sales wrapper request as submitSalesService sends it.
    static QJsonObject salesWrapperBody(const QJsonObject &mainOrder, const QJsonObject &auxOrder,
                                        const QString &attachedPrescription, std::optional<qint64> addBalance,
                                        bool isSmallSales, const QString &smallSalesDraftID);
    // The same with the orders as JSON text ("{}" or empty for no order).
    static QCoro::Task<std::optional<QJsonObject>>
    submitSalesService(QByteArray mainOrderText, QByteArray auxOrderText, QString attachedPrescription,
                       QWidget *context, std::optional<qint64> addBalance = std::nullopt, bool isSmallSales = false,
                       QString smallSalesDraftID = QString());
    static QByteArray salesWrapperText(const QByteArray &mainOrderText, const QByteArray &auxOrderText,
                                       const QString &attachedPrescription, std::optional<qint64> addBalance,
                                       bool isSmallSales, const QString &smallSalesDraftID);
    // Posts "salesReturnWrapper/".
    static QCoro::Task<std::optional<QJsonObject>> submitReturnService(QJsonObject mainReturnOrder,
                                                                       QJsonObject auxReturnOrder, QWidget *context,
                                                                       std::optional<qint64> addBalance = std::nullopt);
    static QCoro::Task<std::optional<QJsonObject>> submitReturnService(QByteArray mainReturnText,
                                                                       QByteArray auxReturnText, QWidget *context,
                                                                       std::optional<qint64> addBalance = std::nullopt);
    // Posts "updateSalesLinkTable/".
    static QCoro::Task<std::optional<QJsonObject>> updateSalesLinkTable(QString userID, QString mainInvoiceID,
                                                                        QString auxInvoiceID, QString mainReturnID,
                                                                        QString auxReturnID, QWidget *context);
};
