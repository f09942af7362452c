#pragma once

#include "core/change_notifier.h"
#include "widgets/focus_handle.h"

#include <QString>

// Header fields and focus handles of the purchase invoice screen. Built from
// the session's fallback copies once; afterwards every change of a header
// text is copied back to them, so code without the screen's state reads the
// texts as typed.
class PurchaseInvoiceFormController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit PurchaseInvoiceFormController(QObject *parent = nullptr);
    ~PurchaseInvoiceFormController() override;

    // The header texts. Change them through the setters, which keep the
    // session's copies in step.
    QString &invoiceNoController() { return m_invoiceNo; }
    QString &invoiceDateController() { return m_invoiceDate; }
    QString &supplierSearchTextController() { return m_supplierSearchText; }
    void setInvoiceNoText(const QString &text);
    void setInvoiceDateText(const QString &text);
    void setSupplierSearchText(const QString &text);

    FocusHandle supplierParentFocus;
    FocusHandle supplierTextFocus;
    FocusHandle editButtonFocus;
    FocusHandle submitButtonFocus;
    FocusHandle auxCheckBox;
    FocusHandle invoiceDateFocus;
    FocusHandle invoiceNoFocus;
    FocusHandle paymentModeFocus;
    FocusHandle ownFormatFocus;
    FocusHandle viewFocus;
    FocusHandle uploadFileFocus;
    FocusHandle processFileFocus;

    // Empties the three header texts and their session copies, then notifies.
    void clearAll();
    // Stops copying to the session and unbinds the handles; the session's
    // copies keep the last texts.
    void dispose();

private:
    void syncFromStatic();
    void push(QString &field, QString &(*copy)(), const QString &text);

    QString m_invoiceNo;
    QString m_invoiceDate;
    QString m_supplierSearchText;
    bool m_pushing = false;
};
