#pragma once

#include "core/network/http_response.h"

#include <QByteArray>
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

    // --- Customers of a bill, the drafts list and the start-up checks ---
    // The customer records found for the text, in the reply's order; nothing
    // when the reply is stale (its "requestID" is no longer
    // SalesModel::session().customerSearchRequestCounter) or anything fails.
    static QCoro::Task<std::optional<QJsonArray>> searchCustomerByXParameterService(QString text, qint64 requestID,
                                                                                   QWidget *context);
    // The customer's advance balance in whole rupees; 0 on any failure.
    static QCoro::Task<qint64> getCustomerBalanceService(QString userID, QWidget *context);
    // Register or update a customer from form fields: the reply's text (the
    // customer's ID) of a 200, nothing otherwise.
    static QCoro::Task<std::optional<QString>> createNewCustomerService(FormFields fields, QWidget *context);
    static QCoro::Task<std::optional<QString>> editExistingCustomerService(FormFields fields, QWidget *context);
    // The decoded reply of a 200 ({"drafts": [...]}), nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> getSalesDraftService(QWidget *context);
    // body: {"draftID": ID}. The decoded reply of a 200 ({"draft": {...}}), nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> getDraftByIDService(QJsonObject body, QWidget *context);
    // body: {"draftID": ID}. The decoded reply of a 200, nothing otherwise.
    static QCoro::Task<std::optional<QJsonDocument>> deleteMainSalesDraftService(QJsonObject body, QWidget *context);
    // Whether the companion app has a version that takes payment QR codes;
    // false, without asking, while the store does not allow them, and false
    // on any failure (no warning is shown).
    static QCoro::Task<bool> checkMobileVersionCompatibility(QWidget *context);
    // --- end of customers, drafts and start-up checks ---
    // --- Vouchers, redemption OTP and payment QR ---
    // The voucher's record list of a 200 ([record]); nothing for another status, a
    // reply that is no list, or a failed request (logged).
    static QCoro::Task<std::optional<QJsonArray>> getVoucherDataService(QString code, QWidget *context);
    // The redemption counter (the reply text) of a 200; nothing otherwise.
    static QCoro::Task<std::optional<QString>> requestRedemptionOTPService(QString code, QWidget *context);
    // True on a 200 of the verification ("voucherCode", "redemption_otp",
    // "counter", "value"); nothing otherwise.
    static QCoro::Task<std::optional<bool>> verifyVoucherOTPService(FormFields fields, QWidget *context);
    // Asks the service to raise a UPI payment request of the whole-rupee amount:
    // the decoded reply of a 200, nothing otherwise.
    static QCoro::Task<std::optional<QJsonDocument>> generatePaymentQrRequest(qint64 amount, QString customerName,
                                                                              QWidget *context);
    // --- end of vouchers ---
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
    // --- Past-bill updates and the compact counter ---
    // Posts the edited past sale ("updateSalesDetails/"), with "addBalance" when
    // given: the decoded reply of a 200, nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> updateSalesOrderService(QWidget *context, QJsonObject body,
                                                                           std::optional<qint64> addBalance = {});
    // Posts the edited past return ("updateReturnDetails/").
    static QCoro::Task<std::optional<QJsonObject>> updateReturnOrderService(QWidget *context, QJsonObject body);
    // The next invoice number ("getInvoiceNumber/"), empty on failure; the
    // same request as InvoiceServices::generateOrderIdSuffix.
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
