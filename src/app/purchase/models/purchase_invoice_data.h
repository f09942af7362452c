#pragma once

#include "core/change_notifier.h"
#include "printing/models/purchase_bill_model.h"
#include "purchase/models/purchase_invoice_row_data.h"
#include "purchase/models/purchase_item_search_model.h"
#include "purchase/models/supplier_search_model.h"
#include "widgets/focus_handle.h"

#include <QHash>
#include <QList>
#include <QString>

// The open invoice's fallback copies and meeting point with code that has no
// access to the invoice screen's state: the rows, the supplier, the header
// texts, the search lists, the margin cache, the purchase bill to print and
// the supplier section's focus handles. An object of the signed-in session;
// the static accessors reach the session's one.
class PurchaseInvoiceData : public ChangeNotifier {
    Q_OBJECT
public:
    explicit PurchaseInvoiceData(QObject *parent = nullptr);

    static PurchaseInvoiceData &session();

    // One new empty row at first.
    static QList<PurchaseInvoiceRowData> &itemsList() { return session().m_itemsList; }
    static SupplierSearchModel &selectedSupplier() { return session().m_selectedSupplier; }
    static QString &supplierSearchText() { return session().m_supplierSearchText; }
    static QString &invoiceNo() { return session().m_invoiceNo; }
    // "dd-MMM-yy"
    static QString &invoiceDate() { return session().m_invoiceDate; }
    static QList<SupplierSearchModel> &availableSuppliersList() { return session().m_availableSuppliersList; }
    static QList<PurchaseItemSearchModel> &purchaseItemSearchList() { return session().m_purchaseItemSearchList; }
    static QHash<QString, double> &lastMarginCache() { return session().m_lastMarginCache; }
    static PurchaseBillModel &purchaseBillData() { return session().m_purchaseBillData; }

    static FocusHandle &supplierParentFocus() { return session().m_supplierParentFocus; }
    static FocusHandle &supplierTextFocus() { return session().m_supplierTextFocus; }
    static FocusHandle &invoiceNoFocus() { return session().m_invoiceNoFocus; }
    static FocusHandle &invoiceDateFocus() { return session().m_invoiceDateFocus; }
    static FocusHandle &paymentModeFocus() { return session().m_paymentModeFocus; }
    static FocusHandle &auxCheckBox() { return session().m_auxCheckBox; }
    static FocusHandle &editButtonFocus() { return session().m_editButtonFocus; }
    static FocusHandle &submitButtonFocus() { return session().m_submitButtonFocus; }
    static FocusHandle &viewFocus() { return session().m_viewFocus; }
    static FocusHandle &uploadFileFocus() { return session().m_uploadFileFocus; }
    static FocusHandle &processFileFocus() { return session().m_processFileFocus; }
    static FocusHandle &ownFormatFocus() { return session().m_ownFormatFocus; }

    // A fresh invoice: one new empty row, empty header texts, no item results,
    // no supplier, no cached margins. The supplier list, the bill to print and
    // the focus handles stay.
    static void clearAllData();

private:
    QList<PurchaseInvoiceRowData> m_itemsList;
    SupplierSearchModel m_selectedSupplier;
    QString m_supplierSearchText;
    QString m_invoiceNo;
    QString m_invoiceDate;
    QList<SupplierSearchModel> m_availableSuppliersList;
    QList<PurchaseItemSearchModel> m_purchaseItemSearchList;
    QHash<QString, double> m_lastMarginCache;
    PurchaseBillModel m_purchaseBillData;
    FocusHandle m_supplierParentFocus;
    FocusHandle m_supplierTextFocus;
    FocusHandle m_invoiceNoFocus;
    FocusHandle m_invoiceDateFocus;
    FocusHandle m_paymentModeFocus;
    FocusHandle m_auxCheckBox;
    FocusHandle m_editButtonFocus;
    FocusHandle m_submitButtonFocus;
    FocusHandle m_viewFocus;
    FocusHandle m_uploadFileFocus;
    FocusHandle m_processFileFocus;
    FocusHandle m_ownFormatFocus;
};
