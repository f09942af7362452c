// The bill message after a sale: template, bill link and UPI payment link.
#include "sales/controllers/main_sales_controllers.h"

#include "core/calculations/number_text.h"
#include "core/integrations/whatsapp_controller.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/session/store_settings.h"
#include "core/utils/rounding.h"
#include "core/utils/upi_link.h"
#include "printing/services/bill_services.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/network_state.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <exception>

namespace {
const QString kSalesTag = QStringLiteral("SALES      | ");

QString queryComponent(const QString &value)
{
    // Escapes characters that would otherwise end or split a query value: "A & B" becomes
    // "A%20%26%20B", so the ampersand does not start a new parameter.
    return QString::fromUtf8(QUrl::toPercentEncoding(value));
}
} // namespace

QString MainSalesControllers::replaceStringWithData(QString text, const QStringList &placeholders,
                                                    const QStringList &values)
{
    // Pairs are applied one after another to the same text, up to the end of the shorter list. A
    // value that contains a later placeholder is therefore replaced again by that later step, so
    // the order of the pairs matters.
    for (qsizetype i = 0; i < placeholders.size() && i < values.size(); ++i)
        text.replace(placeholders.at(i), values.at(i));
    Logger::writeLog(QStringLiteral("replaceStringWithData line 247"));
    return text;
}

QString MainSalesControllers::generateUpiLink(const QString &payeeName, const QString &note, const QString &upiID,
                                              double amount)
{
    // An empty link stands for "no payment asked": it is returned when the store has no UPI ID or
    // the amount is zero.
    if (upiID.isEmpty() || amount == 0.0)
        return QString();
    return QStringLiteral("upi://pay?pa=") + UpiLink::encodeValue(upiID) + QStringLiteral("&pn=")
           + queryComponent(payeeName) + QStringLiteral("&am=") + UpiLink::amountText(amount)
           + QStringLiteral("&cu=INR&tn=") + queryComponent(note);
}

QCoro::Task<void> MainSalesControllers::sendWhatsappMessageController(QWidget *context, bool isCustomerPremium,
                                                                      QString voucherAmount, QString phoneNumber,
                                                                      bool isOnlineDiscountSelected,
                                                                      double premiumSavings,
                                                                      std::shared_ptr<SalesTabModel> tab,
                                                                      QString message)
{
    const QPointer<QWidget> screen(context);
    if (!GlobalKeyService::isMounted(screen))
        co_return;
    // The controller, like the screen, can be destroyed during an await. Both pointers clear
    // themselves then, so they are checked after a suspension before members or the screen are
    // used again.
    QPointer<MainSalesControllers> self(this);

    QString billLink;
    if (tab) {
        co_await setDataInBillModel(tab, screen.data(), false);
        if (!self || !GlobalKeyService::isMounted(screen))
            co_return;
        if (StoreSettings::autoSendBillWithDefaultWhatsappMsg) {
            std::shared_ptr<const AbstractPrintDataModel> model;
            QString billType = tab->whatsappBillName;
            if (billType == QStringLiteral("GST INVOICE")) {
                model = tab->salesBillModel;
            } else if (billType == QStringLiteral("PRODUCT INFORMATION")) {
                // These totals are written in the same formats that preparePaymentBillData uses
                // for the auxiliary bill, so the uploaded bill and the printed one agree.
                SalesPaymentBillData &totals = tab->salesAuxBillModel->paymentData;
                totals.netTotalAmount = tab->totalAmountAux.toText(0);
                totals.totalBillAmount = tab->goodsValueAux.toText(2);
                totals.totalSavings = tab->totalDiscountValueAux.toShortText();
                model = tab->salesAuxBillModel;
            } else if (billType == QStringLiteral("RETURN INVOICE")) {
                model = tab->salesReturnBillModel;
            } else {
                // Any other bill name falls here, and the type is renamed so that it matches the
                // model being uploaded.
                model = tab->salesReturnAuxBillModel;
                billType = QStringLiteral("RETURN PRODUCT INFORMATION");
            }
            try {
                billLink = co_await BillServices::uploadBillToCloud(screen.data(), model, billType);
            } catch (const std::exception &error) {
                // A failed upload is only logged. The link stays empty and the message still goes
                // out without it.
                Logger::writeLog(kSalesTag + QStringLiteral(" bill upload failed: ") + QString::fromUtf8(error.what()));
            }
            if (!self || !GlobalKeyService::isMounted(screen))
                co_return;
        }
    }

    Logger::writeLog(kSalesTag + QStringLiteral(" triggering whatsapp"));
    // The network is asked first and the pointers are tested afterwards, because the wait itself
    // may outlast the screen or the controller.
    if (!co_await stateOfNetwork() || !self || !GlobalKeyService::isMounted(screen))
        co_return;
    const qint64 voucher = CommonSalesController::convertToInt(voucherAmount);
    // A message passed in by the caller is used as it is; the text is built from the invoice
    // figures only when none was given.
    if (message.isEmpty()) {
        co_await getWhatsappMessage(screen.data());
        if (!self)
            co_return;
        message = getInvoiceSubmitMessage(Rounding::roundHalfAwayFromZero(premiumSavings), voucher, isCustomerPremium,
                                          isOnlineDiscountSelected);
    }
    // With text "Thanks" the result is "Thanks. " followed by the link; without text the link is
    // the whole message.
    if (StoreSettings::autoSendBillWithDefaultWhatsappMsg && !billLink.isEmpty())
        message = message.isEmpty() ? billLink : message + QStringLiteral(". ") + billLink;

    QString note = QStringLiteral("Payment to ") + StoreSettings::storeName;
    double upiAmount = 0.0;
    if (tab) {
        if (!tab->invoiceID.isEmpty())
            note = QStringLiteral("Payment for bill with Invoice No. ") + tab->invoiceID;
        // The UPI entry is put there by calculateRemainingBalanceAndPaymentMode in whole rupees.
        // Without one the amount is 0, and generateUpiLink returns an empty link.
        upiAmount = double(tab->paymentModeAmounts.value(QStringLiteral("UPI"), 0));
    }
    const QString link = generateUpiLink(StoreSettings::storeName, note, StoreSettings::upiID, upiAmount);
    co_await WhatsAppController().sendWhatsAppMessageUtilFunction(phoneNumber, message, link);
}
