#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>
#include <QString>

class QWidget;
class SalesTabBase;

// Controller of the main sales screen.
class MainSalesControllers : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    // Sends a bill's WhatsApp message to the phone number while the calling
    // screen exists and the network is up: the given message, or, when it is
    // empty, the default invoice message chosen from the premium flag, voucher
    // amount, online discount and premium savings. No payment link goes with it.
    QCoro::Task<void> sendWhatsappMessageController(QWidget *context, bool isCustomerPremium, QString voucherAmount,
                                                    QString phoneNumber, bool isOnlineDiscountSelected,
                                                    double premiumSavings, QString message = QString());

    // The message template for the bill's savings s and voucher v (whole rupees).
    QString getInvoiceSubmitMessage(qint64 premiumSavings, qint64 voucherAmount, bool isCustomerPremium,
                                    bool isOnlineDiscountSelected) const;
    // Fetches the message templates ("whatsapp_order_message") unless they are loaded.
    QCoro::Task<void> getWhatsappMessage(QWidget *context);

    // The templates, empty until fetched.
    QString whatsappOrderMessage;
    QString onlineDiscountMessage;
    QString noOnlineDiscountMessage;
    QString voucherIssueAndRedeem;
    QString onlyRedemptionMessage;
    // Bill tabs.
    // Focuses the item cell of the tab's first row with no item, batch or
    // quantity typed (row 0 when every row is filled); returns that row, or
    // -1 when the tab has no rows.
    int focusOnFirstEmptyRow(SalesTabBase &tab);
};
