// The bill message after a sale: template, bill link and UPI payment link.
#include "sales/controllers/bill_message.h"

#include "core/integrations/whatsapp_controller.h"
#include "core/calculations/price_calculation_functions.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/network/brivana_config_service.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/upi_link.h"
#include "printing/models/abstract_print_data_model.h"
#include "printing/services/bill_services.h"
#include "sales/controllers/bill_print_filler.h"
#include "sales/controllers/sales_submission_seams.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/network_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <exception>

namespace {
const QString kSalesTag = QStringLiteral("SALES      | ");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString queryComponent(const QString &value)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(value));
}
} // namespace

// Dereferences the table's object without a test, so it is for code that runs while a session
// exists. Code that waits holds the guarded pointer of current() instead.
BillMessage &BillMessage::session()
{
    return *SharedStates::get<BillMessage>();
}

// The QPointer turns null when the session's object is destroyed, which lets a caller test after a
// wait whether its session still lives.
QPointer<BillMessage> BillMessage::current()
{
    return QPointer<BillMessage>(SharedStates::get<BillMessage>());
}

QString BillMessage::invoiceSubmitMessage(const Templates &t, qint64 s, qint64 v, bool premium, bool online,
                                          const QString &billSavings)
{
    Logger::writeLog(kSalesTag + QStringLiteral(" entered to get whatsapp message after invoice: %1, %2, %3, %4 ")
                                     .arg(s)
                                     .arg(v)
                                     .arg(boolText(premium), boolText(online)));
    // An online discount without a voucher wins over the savings, even over billSavings. With a
    // voucher of 1 or more the online flag plays no part and the voucher cases below decide.
    if (online && v < 1)
        return t.onlineDiscountMessage;
    qint64 generated = s;
    // A customer who is not premium is told half the savings, in whole rupees and at least 1:
    // savings of 101 give 50, and savings of 1 give 0, which is raised to 1. Savings of 0 are
    // raised too, but the s < 1 branches return before that figure is used.
    if (!premium) {
        generated = s / 2;
        if (generated == 0)
            generated = 1;
    }
    if (v < 1) {
        // The printed savings text goes into the message as it stands, neither halved nor rounded,
        // so message and bill agree. A text such as "0.00" has no saving to state and gets the
        // default message.
        if (!billSavings.isEmpty()) {
            if (PriceCalculationFunctions::safeParseToDouble(billSavings) <= 0)
                return t.whatsappOrderMessage;
            return QString(t.noOnlineDiscountMessage).replace(QStringLiteral("%amount%"), billSavings);
        }
        if (s < 1)
            return t.whatsappOrderMessage;
        return QString(t.noOnlineDiscountMessage).replace(QStringLiteral("%amount%"), QString::number(generated));
    }
    // A voucher was redeemed but nothing was saved, so only the redeemed amount is named.
    if (s < 1)
        return QString(t.onlyRedemptionMessage).replace(QStringLiteral("%voucherRedeemed%"), QString::number(v));
    // Both amounts are known here: for a customer who is not premium, s = 300 and v = 40 word 40
    // as redeemed and 150 as generated.
    return QString(t.voucherIssueAndRedeem)
        .replace(QStringLiteral("%voucherRedeemedAmount%"), QString::number(v))
        .replace(QStringLiteral("%voucherGeneratedAmount%"), QString::number(generated));
}

// Passing bill.savings makes a bill without a voucher quote its printed text. When that text is
// empty, invoiceSubmitMessage falls back to the whole-rupee premium savings.
QString BillMessage::messageForBill(const Templates &t, const BillMessageFigures &bill)
{
    return invoiceSubmitMessage(t, bill.premiumSavings, bill.voucherAmount, bill.isCustomerPremium,
                                bill.isOnlineDiscountSelected, bill.savings);
}

QString BillMessage::getInvoiceSubmitMessage(qint64 s, qint64 v, bool premium, bool online) const
{
    return invoiceSubmitMessage(templates, s, v, premium, online);
}

BillMessage::Templates BillMessage::templatesFromDocument(const QJsonValue &document)
{
    Templates read;
    // For a plain text the other four templates stay empty, so a bill whose case picks one of
    // those gets an empty message.
    if (document.isString()) {
        read.whatsappOrderMessage = document.toString();
        return read;
    }
    QJsonObject texts = document.toObject();
    // The value under "data" is JSON held as a string and has to be parsed a second time. Text
    // that does not parse gives an empty object, and with it five empty templates.
    if (texts.contains(QStringLiteral("data")))
        texts = QJsonDocument::fromJson(texts.value(QStringLiteral("data")).toString().toUtf8()).object();
    read.onlineDiscountMessage = texts.value(QStringLiteral("onlineDiscountMessage")).toString();
    read.noOnlineDiscountMessage = texts.value(QStringLiteral("noOnlineDiscountMessage")).toString();
    read.voucherIssueAndRedeem = texts.value(QStringLiteral("voucherIssueAndRedeem")).toString();
    read.onlyRedemptionMessage = texts.value(QStringLiteral("onlyRedemptionMessage")).toString();
    read.whatsappOrderMessage = texts.value(QStringLiteral("defaultMessage")).toString();
    return read;
}

// Pairs are applied in order up to the end of the shorter list, surplus entries being ignored. A
// later placeholder is also replaced inside a value inserted earlier, so the order of the lists
// matters.
QString BillMessage::replaceStringWithData(QString text, const QStringList &placeholders, const QStringList &values)
{
    for (qsizetype i = 0; i < placeholders.size() && i < values.size(); ++i)
        text.replace(placeholders.at(i), values.at(i));
    Logger::writeLog(QStringLiteral("replaceStringWithData line 247"));
    return text;
}

QString BillMessage::generateUpiLink(const QString &payeeName, const QString &note, const QString &upiID,
                                     double amount)
{
    if (upiID.isEmpty() || amount == 0.0)
        return QString();
    // Payee name and note are percent-encoded so that a space or "&" in them cannot split the
    // query: "A & B" becomes "A%20%26%20B".
    return QStringLiteral("upi://pay?pa=") + UpiLink::encodeValue(upiID) + QStringLiteral("&pn=")
           + queryComponent(payeeName) + QStringLiteral("&am=") + UpiLink::amountText(amount)
           + QStringLiteral("&cu=INR&tn=") + queryComponent(note);
}

QString BillMessage::upiLinkFor(const SalesTabModel *copy, const QString &storeName, const QString &upiID)
{
    QString note = QStringLiteral("Payment to ") + storeName;
    // The amount stays 0 without a copy, and also when the copy has no UPI payment;
    // generateUpiLink then returns an empty link whatever the note says.
    double amount = 0.0;
    if (copy) {
        if (!copy->invoiceID.isEmpty())
            note = QStringLiteral("Payment for bill with Invoice No. ") + copy->invoiceID;
        amount = double(copy->paymentModeAmounts.value(QStringLiteral("UPI"), 0));
    }
    return generateUpiLink(storeName, note, upiID, amount);
}

// The returned pointer shares the copy's own bill model, so the totals written here for the
// auxiliary bill are also seen through the copy. That model has to exist before the call.
std::shared_ptr<const AbstractPrintDataModel> BillMessage::billToUpload(SalesTabModel &copy, QString &billType)
{
    billType = copy.whatsappBillName;
    if (billType == QStringLiteral("GST INVOICE"))
        return copy.salesBillModel;
    if (billType == QStringLiteral("PRODUCT INFORMATION")) {
        SalesPaymentBillData &totals = copy.salesAuxBillModel->paymentData;
        totals.netTotalAmount = copy.totalAmountAux.toText(0);
        totals.totalBillAmount = copy.goodsValueAux.toText(2);
        totals.totalSavings = copy.totalDiscountValueAux.toShortText();
        return copy.salesAuxBillModel;
    }
    if (billType == QStringLiteral("RETURN INVOICE"))
        return copy.salesReturnBillModel;
    // The fallback for each name not matched above, an empty one included. billType is overwritten
    // so that the upload is labelled with the bill really chosen.
    billType = QStringLiteral("RETURN PRODUCT INFORMATION");
    return copy.salesReturnAuxBillModel;
}

QString BillMessage::withBillLink(const QString &message, const QString &billLink)
{
    if (billLink.isEmpty())
        return message;
    return message.isEmpty() ? billLink : message + QStringLiteral(". ") + billLink;
}

QCoro::Task<void> BillMessage::getWhatsappMessage(QWidget *context)
{
    // The default template alone marks the set as loaded. If a store's document carries no default
    // message, each call fetches again.
    if (!templates.whatsappOrderMessage.isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Whatsapp messages are already loaded, skipping fetch."));
        co_return;
    }
    // A reply for a session that has ended is another store's.
    QPointer<BillMessage> self(this);
    const std::optional<QJsonValue> document =
        co_await getBrivanaConfigService(QStringLiteral("whatsapp_order_message"), context);
    // Without a reply the templates keep their present values, and self is tested before the
    // member is written because the object may have gone during the wait.
    if (!self || !document)
        co_return;
    templates = templatesFromDocument(*document);
}

QCoro::Task<void> BillMessage::sendWhatsappMessageController(QWidget *context, QString phoneNumber,
                                                             std::shared_ptr<SalesTabModel> tab, QString message)
{
    // The widget may be destroyed during each co_await below, so it is held weakly and tested
    // again after the wait.
    const QPointer<QWidget> screen(context);
    if (!tab || !GlobalKeyService::isMounted(screen))
        co_return;
    QPointer<BillMessage> self(this);

    // The bills must be filled before billToUpload picks one, since the figures and the upload are
    // both read from that model.
    co_await BillPrintFiller::setDataInBillModel(tab, screen.data(), false);
    if (!self || !GlobalKeyService::isMounted(screen))
        co_return;
    // The bill the message speaks of, filled from the tab copy.
    QString billType;
    const std::shared_ptr<const AbstractPrintDataModel> model = billToUpload(*tab, billType);
    QString unsupported;
    // A bill that yields no figures ends the send here, before the upload, with the reason from
    // unsupported in the log.
    const std::optional<BillMessageFigures> figures = BillMessageFigures::of(*model, &unsupported);
    if (!figures) {
        Logger::writeLog(kSalesTag + unsupported + QStringLiteral(", so no WhatsApp message is sent."));
        co_return;
    }
    QString billLink;
    if (StoreSettings::autoSendBillWithDefaultWhatsappMsg) {
        // A failed upload is only logged: billLink stays empty and the message goes out without a
        // link.
        try {
            billLink = co_await BillServices::uploadBillToCloud(screen.data(), model, billType);
        } catch (const std::exception &error) {
            Logger::writeLog(kSalesTag + QStringLiteral(" bill upload failed: ") + QString::fromUtf8(error.what()));
        }
        // Tested after success and failure alike, because the upload is a wait in both cases.
        if (!self || !GlobalKeyService::isMounted(screen))
            co_return;
    }
    const QString link = upiLinkFor(tab.get(), StoreSettings::storeName, StoreSettings::upiID);
    // The true makes sendAbout give up if the screen closes while it checks the network.
    co_await sendAbout(screen, true, phoneNumber, *figures, message, billLink, link);
}

QCoro::Task<void> BillMessage::sendWhatsappMessageController(QWidget *context, QString phoneNumber,
                                                             BillMessageFigures bill, QString message)
{
    const QPointer<QWidget> screen(context);
    if (!GlobalKeyService::isMounted(screen))
        co_return;
    // The null copy gives an amount of 0 and so an empty payment link. The empty bill link leaves
    // the message unchanged, and the false lets the send go on after the screen has closed.
    co_await sendAbout(screen, false, phoneNumber, bill, message, QString(),
                       upiLinkFor(nullptr, StoreSettings::storeName, StoreSettings::upiID));
}

QCoro::Task<void> BillMessage::sendAbout(QPointer<QWidget> screen, bool needsScreen, QString phoneNumber,
                                         BillMessageFigures bill, QString message, QString billLink,
                                         QString paymentLink)
{
    QPointer<BillMessage> self(this);
    Logger::writeLog(kSalesTag + QStringLiteral(" triggering whatsapp"));
    // A shared bill's message goes even when its preview closed meanwhile.
    if (!co_await stateOfNetwork() || !self || (needsScreen && !GlobalKeyService::isMounted(screen)))
        co_return;
    // A message given by the caller is used as it is and needs no templates. If the fetch fails
    // and none were loaded, the wording comes out empty and only a bill link, if there is one, is
    // left to send.
    if (message.isEmpty()) {
        // The default message needs its templates, which the billing screen may not have fetched yet.
        co_await getWhatsappMessage(screen.data());
        if (!self)
            co_return;
        // The message states the figures its bill prints.
        message = messageForBill(templates, bill);
    }
    if (StoreSettings::autoSendBillWithDefaultWhatsappMsg)
        message = withBillLink(message, billLink);
    co_await WhatsAppController().sendWhatsAppMessageUtilFunction(phoneNumber, message, paymentLink);
}

void BillMessage::scheduleBillMessage(SalesTabModel &tab, QWidget *context)
{
    const QString name = tab.selectedCustomer.name;
    // The store decides whether a sale opens WhatsApp at all.
    if (!StoreSettings::autoSendBillWithDefaultWhatsappMsg) {
        Logger::writeLog(kSalesTag + QStringLiteral(" the store does not send bills automatically: no message after the sale"));
        return;
    }
    WhatsAppController whatsapp;
    // Stored as "+91" and ten digits; the chat link takes the ten.
    QString phone = tab.selectedCustomer.phoneNo.trimmed();
    // Drops the three characters of the prefix before the validity test below, which therefore
    // sees the number without it.
    if (phone.startsWith(QStringLiteral("+91")))
        phone = phone.mid(3);
    // Both tests come before the tab is copied, so a dummy customer or an unusable number costs no
    // clone and starts no timer.
    if (whatsapp.isDummyCustomer(name) || !whatsapp.isValidPhoneNumber(phone))
        return;
    // Copied now rather than when the timer fires, because the tab can be changed or closed during
    // the delay while the message must speak of the submitted sale.
    const std::shared_ptr<SalesTabModel> copy = SalesSubmissionSeams::cloneTab(tab);
    QPointer<BillMessage> self(this);
    const QPointer<QWidget> screen(context);
    // Acts only while the screen that submitted and this session live.
    QTimer::singleShot(whatsappDelayMs, screen.data(), [self, screen, phone, copy] {
        if (!self || !screen)
            return;
        fireAndForget(self->sendWhatsappMessageController(screen.data(), phone, copy),
                      QStringLiteral("the bill message after a sale"));
    });
}
