#pragma once

#include "purchase/services/purchase_request.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QString>
#include <QWidget>
#include <optional>

// Closes (deletes) a purchase draft on the server once its invoice is done or
// the user removes it. Drafts of type "aiUpload" live on the online service.
// The decoded reply on status 200, nothing otherwise.
QCoro::Task<std::optional<QJsonDocument>> changePurchaseDraftStatus(QString draftID, QString invoiceNo,
                                                                    QWidget *context, QString draftType);

// The supplier of {"supplierID": ID}, sent as form fields to "getSupplierByID/": the
// record ("gst", "entityName") of a 200; an empty map otherwise (logged).
QCoro::Task<QJsonObject> getSupplierByIDService(QJsonObject query, QWidget *context);

// Puts a purchase-list entry the server stored ("skuID", "buyingQuantity",
// "supplierName", "supplierID", ...) into the session's purchase list.
void updatePurchaseListUI(const QJsonObject &entry);

// The store's suppliers ("get_suppliers/", an empty form): the decoded reply whatever
// its status, a list of supplier maps ("supplierID", "entityName", "gst", the address
// keys); nothing when sending or decoding fails (logged).
QCoro::Task<std::optional<QJsonValue>> getSuppliersService(QWidget *context);

// The purchase REST functions other subsystems call. Each sends one request
// and gives the decoded reply, or its failure value (nothing, unless the
// comment says otherwise) after logging what went wrong. "Any status": the
// body is decoded whatever the status.


// "getSupplierByGst/", form {"gst": GSTIN}.
QCoro::Task<std::optional<QJsonValue>> getSupplierByGSTService(QJsonObject query, QWidget *context);
// "registerSupplier/": the decoded body of a 200 or a 400; any other status,
// an undecodable body or a failed request is logged and thrown on.
QCoro::Task<QJsonValue> registerSupplierService(QJsonObject supplier, QWidget *context);
// GET "get_outstanding_suppliers_list/", any status.
QCoro::Task<std::optional<QJsonValue>> getOutstandingSupplierListService(QWidget *context);
// GET "getTopSuppliers/", any status.
QCoro::Task<std::optional<QJsonValue>> getTopSuppliersService(QWidget *context);
// GET "getRecentPurchases/", any status.
QCoro::Task<std::optional<QJsonValue>> getRecentPurchaseListService(QWidget *context);
// GET "get_purchase_list/", any status: {"purchase_list", "draft_sku_ids"}.
QCoro::Task<std::optional<QJsonValue>> getPurchaseListService(QWidget *context);
// "updatePurchaseListStatus/", {"skuIDs", "status"}, any status.
QCoro::Task<std::optional<QJsonValue>> updatePurchaseListStatusService(QStringList skuIDs, QString status,
                                                                        QWidget *context);
// "searchProductForPurchases/" {"search_data", "resultCount": "10", "requestID"},
// any status; the reply must be a map, else (and on every failure) an empty map.
QCoro::Task<QJsonObject> searchProductForPurchases(QString searchText, int requestID, QWidget *context);
// "saveSupplierLocalFormat/", the column-format record.
QCoro::Task<std::optional<QJsonValue>> saveSupplierExcelFormatService(QJsonObject format, QWidget *context);
// "getPurchaseDrafts/", an empty form: {"drafts": [...]}.
QCoro::Task<std::optional<QJsonValue>> getPurchaseDraftsService(QWidget *context);
// "savePurchaseDraft/", the draft document; drafts of type "aiUpload" go to the online service.
QCoro::Task<std::optional<QJsonValue>> savePurchaseDraftService(QJsonObject draft, QWidget *context,
                                                                 QString draftType = QString());
// The same, the draft document sent with its keys in the given order.
QCoro::Task<std::optional<QJsonValue>> savePurchaseDraftService(PurchaseRequest::OrderedJson draft, QWidget *context,
                                                                 QString draftType = QString());
// "createPurchaseReturn/", the purchase return document.
QCoro::Task<std::optional<QJsonValue>> createPurchaseReturnService(QJsonObject document, QWidget *context);
// The same, the document sent with its keys in the given order.
QCoro::Task<std::optional<QJsonValue>> createPurchaseReturnService(PurchaseRequest::OrderedJson document,
                                                                    QWidget *context);
// GET "getPurchaseHistory/" with skuID, supplierID, isExpiryReturn and the
// signed-in store, the values escaped; any status.
QCoro::Task<std::optional<QJsonValue>> getPurchaseHistoryService(QString skuID, QString supplierID,
                                                                  QWidget *context, bool isExpiryReturn);
// The address of getPurchaseHistoryService.
QString purchaseHistoryAddress(const QString &skuID, const QString &supplierID, bool isExpiryReturn);

// "getPurchaseDraftById/" {"draftID"}: the draft record of a 200. Drafts of
// type "aiUpload" live on the online service.
QCoro::Task<std::optional<QJsonObject>> getPurchaseDraftById(QString draftID, QString draftType,
                                                             QWidget *context = nullptr);
// The latest purchases of the rows' SKUs from the supplier; an empty list
// when the request gives nothing.
QCoro::Task<QJsonArray> getDiscountsFromLastPurchase(QJsonArray rows, QString supplierID, QWidget *context);
// The "skuID" of each row map, in row order.
QStringList getSkuIDListFromDraft(const QJsonArray &rows);
// The base address of a draft's requests.
QString draftBaseUrl(const QString &draftType);
