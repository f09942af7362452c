#pragma once

#include "purchase/models/additional_cost.h"
#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QPointer>

class FocusableButton;
class PurchaseInvoiceProvider;
class QLineEdit;
class QRadioButton;

// "Additional Cost Details": one extra cost of the invoice, its name, its
// amount and how it is spread over the items. Submit adds it to the invoice
// only when the name is not blank and the amount is above 0; any other way
// out adds nothing. Keys: Enter goes from the name to the amount, to the
// spreading choice (Left and Right or Up and Down pick), to Submit, which
// Enter or Space presses; Escape closes.
class AdditionalCostDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    static inline const QString kInvalidMessage = QStringLiteral("Please fill cost name and valid amount.");

    AdditionalCostDialog(QWidget *context, PurchaseInvoiceProvider *invoice);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *amountField() const { return m_amount; }
    QRadioButton *quantityChoice() const { return m_byQuantity; }
    QRadioButton *rupeeValueChoice() const { return m_byRupeeValue; }
    FocusableButton *submitButton() const { return m_submit; }
    const AdditionalCost &cost() const { return m_cost; }

    // Trims the texts to check them; the cost keeps them as typed.
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<PurchaseInvoiceProvider> m_invoice;
    AdditionalCost m_cost;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
    QRadioButton *m_byQuantity = nullptr;
    QRadioButton *m_byRupeeValue = nullptr;
    FocusableButton *m_submit = nullptr;
};

// Opens the dialog for the invoice of the context's screen and returns at its
// first wait; the task ends when the dialog has closed and the keys have gone
// back to the invoice (the first free row when it has a supplier, else the
// supplier field).
QCoro::Task<void> showAdditionalCostDialog(QWidget *context, PurchaseInvoiceProvider *invoice = nullptr);
