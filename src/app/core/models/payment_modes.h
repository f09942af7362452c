#pragma once

#include <QStringList>

class PaymentModes {
public:
    // Payment modes of a sales bill, in the order the payment calculation
    // spreads entered amounts over them.
    static inline const QStringList SalesPaymentTypes = {
        QStringLiteral("Cash"),    QStringLiteral("Advances"),  QStringLiteral("UPI"),
        QStringLiteral("Card"),    QStringLiteral("Credit"),    QStringLiteral("Voucher"),
        QStringLiteral("HVVoucher"), QStringLiteral("Online Discount"), QStringLiteral("Write Off"),
        QStringLiteral("Add Balance"),
    };
    // Ways money is really received.
    static inline const QStringList ActualPaymentModes = {
        QStringLiteral("Cash"),   QStringLiteral("UPI"),    QStringLiteral("Card"),
        QStringLiteral("Net Banking"), QStringLiteral("Cheque"), QStringLiteral("Wallet"),
    };
};
