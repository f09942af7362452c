#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
