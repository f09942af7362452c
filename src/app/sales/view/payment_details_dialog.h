#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTimer;
class BusySpinner;
class FocusableButton;
class SalesTabModel;

// How a bill is paid or refunded: one row per payment mode, the balances and
// Submit, all editing the tab's payment fields through the sales controller.
// Escape and a click beside it close it keeping the amounts, the close icon
// clears them (a past sale gets its stored payments back), Submit hands the
// focus to the grid's Submit. Up and Down walk the payment fields without
// wrapping; amounts are recomputed 500 ms after the last keystroke, or at
// once on Enter.
class PaymentDetailsDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    // How the dialog closed; a click beside it leaves Dismissed.
    enum Outcome { Dismissed = QDialog::Rejected, Submitted = 10, Escaped = 11, ClosedByIcon = 12 };

    // The input a field takes, which is also its hint: an editable amount, the
    // voucher code, the redemption OTP, or a read-only display.
    enum class FieldKind { Amount, Code, Otp, Display };

    // screenHeight, screenWidth: the window's; the dialog is 80% and 45% of them.
    // isReturn: the bill's net amount is negative and money goes back.
    PaymentDetailsDialog(double screenHeight, double screenWidth, std::shared_ptr<SalesTabModel> tabModel,
                         bool isReturn, QWidget *context = nullptr);
    ~PaymentDetailsDialog() override;

    // Opens the dialog over the context's window and waits until it closes.
    static QCoro::Task<std::optional<int>> show(QWidget *context, double screenHeight, double screenWidth,
                                                std::shared_ptr<SalesTabModel> tab, bool isReturn,
                                                bool dismissOnOutsideClick = true);
    using QDialog::show;

    // The openers' steps: nothing but a log line for a net amount of 0;
    // otherwise the advances preset (the customer's advance balance up to the
    // rounded net amount, "0" for a refund), the balances recomputed, and the
    // dialog shown as a sale or a refund payment. Nothing when it did not open.
    static QCoro::Task<std::optional<int>> openForTab(QWidget *context, double screenHeight, double screenWidth,
                                                      std::shared_ptr<SalesTabModel> tab);
    static void presetAdvances(SalesTabModel &tab);

    bool isReturn() const { return m_isReturn; }
    std::shared_ptr<SalesTabModel> tabModel() const { return m_tab; }

    // --- Operations ---
    // Brings every row, box and button up to date from the tab, while open.
    void updateStates();
    // Up (false) or Down (true) one entry of the payment field order.
    void movePaymentFieldVertical(bool down);
    // The arrow keys' order, rebuilt from the tab's focus handles.
    QList<QWidget *> buildPaymentFieldFocusNodes();
    QList<QWidget *> paymentFieldFocusNodes() const;
    // Sends the UPI payment request when the amount, the store, the companion
    // app and the customer allow it; does not wait for the answer.
    void generateQrCodeForPayment();
    // The refresh icon beside "Advances".
    QCoro::Task<void> refreshCustomerAdvances();
    // The "Check" and "Verify" buttons (kind "Code" or "OTP").
    QCoro::Task<void> runVoucherAction(QString kind);
    // The tick boxes that act.
    void onOnlineDiscountToggled(bool ticked);
    void onWriteOffToggled(bool ticked);
    // The header's close icon and "Submit".
    void onCloseIconPressed();
    void onSubmitPressed();
    // The remembered node, and the focus given back on resume.
    QWidget *lastFocusedNode() const { return m_lastFocused; }
    void onApplicationStateChanged(Qt::ApplicationState state);

    // The credit the bill leaves room for: the rounded net amount less every
    // other payment (UPI, cash, card, advances, voucher, online-platform voucher).
    static qint64 creditRoom(const SalesTabModel &tab);

    // --- What a test or an opener reads ---
    // Labels of the rows shown now, top to bottom.
    QStringList shownRowLabels() const;
    QLineEdit *upiField() const { return m_upi; }
    QLineEdit *cashField() const { return m_cash; }
    QLineEdit *cardField() const { return m_card; }
    QLineEdit *creditField() const { return m_credit; }
    QLineEdit *voucherCodeField() const { return m_voucherCode; }
    QLineEdit *otpField() const { return m_otp; }
    // Editable once the voucher is verified; before that the read-only value shows.
    QLineEdit *voucherAmountField() const { return m_voucherAmount; }
    QLineEdit *voucherValueField() const { return m_voucherValue; }
    QLineEdit *hvVoucherField() const { return m_hvVoucher; }
    QLineEdit *addBalanceField() const { return m_addBalance; }
    QLineEdit *advancesField() const { return m_advances; }
    QLineEdit *onlineDiscountField() const { return m_onlineDiscount; }
    QLineEdit *toReturnField() const { return m_toReturn; }
    QLineEdit *writeOffField() const { return m_writeOff; }
    QAbstractButton *checkButton() const { return m_check; }
    QAbstractButton *verifyButton() const { return m_verify; }
    QAbstractButton *refreshAdvancesButton() const { return m_refreshAdvances; }
    // The tick box of a row by its label; null for rows without one.
    QAbstractButton *tickBox(const QString &rowLabel) const;
    FocusableButton *submitButton() const { return m_submit; }
    QString totalText() const;
    QString balanceText() const;
    QString netBalanceText() const;
    QLabel *voucherMessageLabel() const { return m_voucherMessage; }
    // "Cannot exceed remaining balance" under the Credit field, or empty.
    QString creditFieldMessage() const;
    bool isVoucherBusyShown() const;
    bool isDebouncePending() const;
    bool isCreditCheckPending() const;

    static const QString kCreditCapMessage;

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void done(int result) override;

private:
    struct Row;
    struct AmountBox;

    void buildBody();
    QWidget *buildRows(QWidget *parent);
    QWidget *headingTextWithCheckBox(const QString &label, QWidget *parent, bool clickable, bool focusable,
                                     QAbstractButton **tick);
    AmountBox amountInputField(FieldKind kind, QString SalesTabModel::*text, QWidget *parent,
                               const QColor &bgColor = Qt::white, bool border = true,
                               const QString &suffixText = QString(), const QColor &textColor = Qt::black);
    AmountBox amountInputFieldForUPI(QWidget *parent);
    QWidget *balanceBox(const QString &label, QLabel **amount, QWidget *parent);
    void addRow(const QString &label, QWidget *heading, QAbstractButton *tick, QWidget *field);
    void bindFocusHandles();
    void unbindFocusHandles();
    void watchKeysOfChildren();

    void onAmountEdited(QLineEdit *field, const QString &text);
    void onAmountEntered(QLineEdit *field);
    void onCreditCheck();
    void scheduleSettledLog(const QString &text);
    QCoro::Task<void> recalculate(QString text);
    void afterRecalculation();
    void setupFocusListener();
    void checkAndUpdateFocusForAdvances();
    void focusOpeningNode();
    bool isOpen() const;

    double m_screenHeight;
    double m_screenWidth;
    std::shared_ptr<SalesTabModel> m_tab;
    bool m_isReturn;
    bool m_closed = false;
    bool m_shownOnce = false;

    QTimer *m_amountDebounce = nullptr;
    QTimer *m_creditCheck = nullptr;
    QString m_debounceText;
    QString m_creditText;
    QPointer<QWidget> m_lastFocused;
    QList<QPointer<QWidget>> m_paymentFieldFocusNodes;

    QList<Row> m_rows;
    // Each field's text in the tab, and the input it takes.
    QHash<const QLineEdit *, QString SalesTabModel::*> m_texts;
    QHash<const QLineEdit *, FieldKind> m_kinds;
    QLabel *m_total = nullptr;
    QLineEdit *m_onlineDiscount = nullptr;
    QLineEdit *m_advances = nullptr;
    QLineEdit *m_upi = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_toReturn = nullptr;
    QLineEdit *m_card = nullptr;
    QLineEdit *m_credit = nullptr;
    QLabel *m_creditMessage = nullptr;
    QLineEdit *m_voucherCode = nullptr;
    QLineEdit *m_otp = nullptr;
    QLineEdit *m_voucherAmount = nullptr;
    QLineEdit *m_voucherValue = nullptr;
    QLineEdit *m_hvVoucher = nullptr;
    QLineEdit *m_writeOff = nullptr;
    QLineEdit *m_addBalance = nullptr;
    QAbstractButton *m_check = nullptr;
    QAbstractButton *m_verify = nullptr;
    BusySpinner *m_checkSpinner = nullptr;
    BusySpinner *m_verifySpinner = nullptr;
    QAbstractButton *m_refreshAdvances = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_netBalance = nullptr;
    FocusableButton *m_submit = nullptr;
    QLabel *m_voucherMessage = nullptr;
};
