#pragma once

#include "printing/models/bill_message_figures.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class AbstractPrintDataModel;
class QWidget;
class SalesTabModel;

// The WhatsApp message that follows a sale or a shared bill. The templates
// are the store's, so they live with the signed-in session: an object of the
// root state table, made anew at each sign-in and store switch. A fetch or a
// timer that outlives its session leaves the new one alone.
class BillMessage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The session's object in the root state table.
    static BillMessage &session();
    // The same, to hold across a wait.
    static QPointer<BillMessage> current();

    // The store's templates ("whatsapp_order_message"), empty until fetched.
    struct Templates {
        QString whatsappOrderMessage;
        QString onlineDiscountMessage;
        QString noOnlineDiscountMessage;
        QString voucherIssueAndRedeem;
        QString onlyRedemptionMessage;
    };
    Templates templates;
    // Delay of the bill message after a sale.
    int whatsappDelayMs = 3000;

    // --- Without I/O ---
    // The template for the bill's premium savings s and voucher v (whole
    // rupees), its placeholders filled. With the savings the bill prints
    // ("5.00"), a bill without a voucher states that saving and no other.
    static QString invoiceSubmitMessage(const Templates &templates, qint64 premiumSavings, qint64 voucherAmount,
                                        bool isCustomerPremium, bool isOnlineDiscountSelected,
                                        const QString &billSavings = QString());
    // The message of a bill, from the figures it prints.
    static QString messageForBill(const Templates &templates, const BillMessageFigures &bill);
    QString getInvoiceSubmitMessage(qint64 premiumSavings, qint64 voucherAmount, bool isCustomerPremium,
                                    bool isOnlineDiscountSelected) const;
    // The templates read from the configuration document: a text is the
    // default message alone; an object is read directly or from its "data" JSON text.
    static Templates templatesFromDocument(const QJsonValue &document);
    static QString replaceStringWithData(QString text, const QStringList &placeholders, const QStringList &values);
    // "upi://pay?pa=...&pn=...&am=...&cu=INR&tn=..."; "" without a UPI ID or amount.
    static QString generateUpiLink(const QString &payeeName, const QString &note, const QString &upiID, double amount);
    // The payment link of the message: the copy's UPI amount, its bill named
    // in the note; the store's name alone without a copy.
    static QString upiLinkFor(const SalesTabModel *copy, const QString &storeName, const QString &upiID);
    // The bill of the copy that goes to the cloud, by its whatsappBillName;
    // billType becomes the uploaded bill's type. The auxiliary bill gets its totals.
    static std::shared_ptr<const AbstractPrintDataModel> billToUpload(SalesTabModel &copy, QString &billType);
    // The message with the bill link after it (the link alone for an empty message).
    static QString withBillLink(const QString &message, const QString &billLink);

    // --- With I/O ---
    // Fetches the templates unless they are loaded.
    QCoro::Task<void> getWhatsappMessage(QWidget *context);
    // After a sale: sends the bill message to the phone number while the
    // calling screen exists and the network is up. The tab copy the
    // submission took has its bills filled; the one its whatsappBillName
    // names is the bill the message speaks of, uploaded when the store sends
    // bills, and the copy's payment link goes along. The message is the given
    // one or, when that is empty, the one the bill's figures word.
    QCoro::Task<void> sendWhatsappMessageController(QWidget *context, QString phoneNumber,
                                                    std::shared_ptr<SalesTabModel> tab, QString message = QString());
    // A bill shared from its preview, with the figures it printed: the given
    // message (the bill's link) or, when that is empty, the one those figures
    // word; no payment link. It goes even when the calling screen has closed
    // meanwhile, while the network is up.
    QCoro::Task<void> sendWhatsappMessageController(QWidget *context, QString phoneNumber, BillMessageFigures bill,
                                                    QString message = QString());
    // After a sale, in a store that sends its bills automatically: for a
    // customer with a WhatsApp number, the bill message goes after
    // whatsappDelayMs while the screen and this session live, with a copy of
    // the tab as submitted.
    void scheduleBillMessage(SalesTabModel &tab, QWidget *context);

private:
    // The one last step of both: the templates if needed, the link after the
    // message, and the chat opened.
    QCoro::Task<void> sendAbout(QPointer<QWidget> screen, bool needsScreen, QString phoneNumber,
                                BillMessageFigures bill, QString message, QString billLink, QString paymentLink);
};
