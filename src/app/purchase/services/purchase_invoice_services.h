#pragma once

#include "core/network/http_response.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class QWidget;

// REST requests of the purchase invoice screen. Stateless: make one, call it.
// Failure values as each comment says; failures are logged.
class PurchaseInvoiceServices {
public:
    // "get_suppliers/", any status.
    QCoro::Task<std::optional<QJsonValue>> getSuppliersService(QWidget *context) const;
    // "getSupplierExcelFormat/" {"supplierID"}: {"globalFormat", "localFormat"}.
    QCoro::Task<std::optional<QJsonValue>> getSupplierExcelFormatService(QString supplierID, QWidget *context) const;
    // "checkDuplicatePurchaseInvoice/" {"supplierID", "invoiceNo"}: {"isDuplicate", "message"};
    // {"isDuplicate": false, "message": ""} for any failure or another status.
    QCoro::Task<QJsonObject> checkDuplicateInvoice(QJsonObject query, QWidget *context) const;
    // "getRetailPurchaseLastMargin/" {"supplierID", "invoiceDate", "skuIDList"}.
    QCoro::Task<std::optional<QJsonValue>> getRetailPurchaseLastMargin(QJsonObject query, QWidget *context) const;
    // "getLatestPurchaseForSkuID/" {"skuIDList", "supplierID"}: one entry per SKU.
    QCoro::Task<std::optional<QJsonValue>> getLatestPurchaseService(QJsonObject query, QWidget *context) const;
    // "getAllPurchaseDateWise/", form {"date", "dateType"}.
    QCoro::Task<std::optional<QJsonValue>> getPurchaseHistoryDateWiseService(QString date, QString dateType,
                                                                             QWidget *context) const;
    // "deleteCompletePurchase/": the reply whatever its status.
    QCoro::Task<std::optional<HttpResponse>> deleteCompletePurchaseService(QJsonObject query, QWidget *context) const;
    // "editPurchase/": the reply whatever its status.
    QCoro::Task<std::optional<HttpResponse>> editPurchaseService(QJsonObject purchaseData, QWidget *context) const;
    // "getSupplierByID/", form {"supplierID"}: the record, "supplierCategory"
    // lists joined with ","; an empty map for any failure.
    QCoro::Task<QJsonObject> getSupplierBySupplierID(QString supplierID, QWidget *context) const;
    // "getSupplierByGst/", form {"gst": trimmed, upper case}: the record with
    // "exists" true when it names an entity, else {"exists": false, "entityName": ""}.
    QCoro::Task<QJsonObject> checkGstExistsService(QString gstin, QWidget *context) const;
    // "getEntitiesByGST/" {"gstin", "onlySuppliers": true}: entity maps
    // {"entityID", "entityName", "address"}; an empty list for any failure.
    QCoro::Task<QJsonArray> getEntitiesByGSTService(QString gstin, QWidget *context) const;
    // "getEntitiesByAddress/" {"entityName", "area", "onlySuppliers", "city" when given}.
    QCoro::Task<QJsonArray> getEntitiesByAddressService(QString entityName, QString area,
                                                        std::optional<QString> city, QWidget *context) const;

    // The entity maps of a reply, as the two entity look-ups give them.
    static QJsonArray entitiesOf(const HttpResponse &response);
};
