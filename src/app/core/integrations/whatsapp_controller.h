#pragma once

#include <QCoroTask>
#include <QString>

// WhatsApp click-to-chat for bill messages. Holds no state; create one where used.
class WhatsAppController {
public:
    // Ten digits, the first 6 to 9; an 11-character number may lead with one 0.
    bool isValidPhoneNumber(const QString &number) const;
    // Walk-in names: beginning, in any case, with "cash", "dummy" or "dummy customer".
    bool isDummyCustomer(const QString &name) const;
    // Opens the chat with "91" + number and the message (with the payment link when
    // the store's switch is on). An empty message opens nothing.
    QCoro::Task<void> sendWhatsAppMessageUtilFunction(QString number, QString message, QString paymentLink);

    // The click-to-chat base address: BRIVANA_WHATSAPP_URL over "https://wa.me/".
    static QString clickToChatBaseUrl();
    // Points the links elsewhere (a test, a store's own relay); empty restores the default.
    static void setClickToChatBaseUrl(const QString &url);
};
