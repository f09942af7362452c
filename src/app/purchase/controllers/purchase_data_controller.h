#pragma once

#include "purchase/models/supplier_search_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

class PurchaseInvoiceProvider;
class QWidget;

// Fills the invoice state from outside the keyboard: saved, draft and
// imported purchases, the supplier choice and the purchase bill to print.
// Bound to the invoice state for one call; keeps nothing of its own.
class PurchaseDataController {
public:
    static inline const QString kCreateNewSupplier = QStringLiteral("+ Create New Supplier");

    explicit PurchaseDataController(PurchaseInvoiceProvider *provider) : m_provider(provider) {}

    // Loads a record of one of the sources "draftUpload", "aiUpload",
    // "editPurchase", "excelUpload", "notInsertedCombination".
    QCoro::Task<void> setBackendDataToView(QJsonValue data, QString source, QWidget *context,
                                           bool openedFromSidePanel = false);

    // Makes the supplier the invoice's: its column formats, aux mode for a
    // supplier without GSTIN (the GST cells emptied as the Aux checkbox
    // does), the rows' last margins renewed unless skipLastMarginFetch. The
    // create-new entry opens the supplier registration instead.
    QCoro::Task<void> onSelectSupplier(SupplierSearchModel supplier, QWidget *context,
                                       bool skipLastMarginFetch = false);

    // Copies the open invoice into the session's purchase bill to print.
    void setDataToBillModel();

private:
    QPointer<PurchaseInvoiceProvider> m_provider;
};
