#pragma once

#include "core/calculations/money.h"
#include "purchase/models/purchase_return_draft_model.h"
#include "purchase/returns/models/purchase_return_grid_row_model.h"
#include "purchase/returns/models/purchase_return_history_model.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// One product the item search offered. Products may share a name, so each
// suggestion carries its own details.
struct PurchaseReturnSuggestion {
    QString name;
    QString skuID;
    QString hsn;
    QString pack;
    QString gst;
    QString packagingType;
    bool operator==(const PurchaseReturnSuggestion &other) const = default;
};

// Header, rows and totals of the return being edited.
struct PurchaseReturnModel {
    QList<PurchaseReturnGridRowModel> rows;
    QStringList supplierGstList;
    bool isAux = false;
    bool isExpiryReturn = false;
    bool isViewMode = false;
    bool isSubmitting = false;
    bool isSubmittingWithPreview = false;
    bool isPreviewing = false;
    Money valueOfGoods;
    Money totalDiscount;
    Money totalGst;
    Money totalReturnValue;
    QString supplierID;
    QString originalSupplierGst;
    QString gstinInput;
    QString addressInput;
    QString returnDateInput;
    QString supplierNameInput;
    QString returnNoInput;
    QStringList errorList;
    QList<PurchaseReturnSuggestion> searchSuggestions;
    // Name -> every product of that name seen since the last reset, in reply order.
    QHash<QString, QList<PurchaseReturnSuggestion>> searchResultDetails;
    PurchaseReturnHistoryModel historyModel;
    // The server's drafts of both kinds, replaced whole by each fetch.
    QList<PurchaseReturnDraftModel> draftsList;

    PurchaseReturnModel();
    // Starts an empty return; the kind, the supplier GSTINs and the drafts stay.
    void reset(bool withHistory);

    // Today as the date cell shows it.
    static QString todayText();
};
