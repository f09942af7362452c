#include "sales/controllers/main_sales_controllers.h"

#include "core/integrations/whatsapp_controller.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/network/brivana_config_service.h"
#include "core/utils/rounding.h"
#include "sales/controllers/common_sales_controller.h"
#include "widgets/network_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace {
const QString kSalesTag = QStringLiteral("SALES      | ");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QString MainSalesControllers::getInvoiceSubmitMessage(qint64 s, qint64 v, bool premium, bool online) const
{
    Logger::writeLog(kSalesTag + QStringLiteral(" entered to get whatsapp message after invoice: %1, %2, %3, %4 ")
                                     .arg(s)
                                     .arg(v)
                                     .arg(boolText(premium), boolText(online)));
    if (online && v < 1)
        return onlineDiscountMessage;
    qint64 generated = s;
    if (!premium) {
        generated = s / 2;
        if (generated == 0)
            generated = 1;
    }
    if (v < 1) {
        if (s < 1)
            return whatsappOrderMessage;
        return QString(noOnlineDiscountMessage).replace(QStringLiteral("%amount%"), QString::number(generated));
    }
    if (s < 1)
        return QString(onlyRedemptionMessage).replace(QStringLiteral("%voucherRedeemed%"), QString::number(v));
    return QString(voucherIssueAndRedeem)
        .replace(QStringLiteral("%voucherRedeemedAmount%"), QString::number(v))
        .replace(QStringLiteral("%voucherGeneratedAmount%"), QString::number(generated));
}

QCoro::Task<void> MainSalesControllers::getWhatsappMessage(QWidget *context)
{
    if (!whatsappOrderMessage.isEmpty()) {
        Logger::writeLog(kSalesTag + QStringLiteral(" Whatsapp messages are already loaded, skipping fetch."));
        co_return;
    }
    QPointer<MainSalesControllers> self(this);
    const std::optional<QJsonValue> document =
        co_await getBrivanaConfigService(QStringLiteral("whatsapp_order_message"), context);
    if (!self || !document)
        co_return;
    if (document->isString()) {
        whatsappOrderMessage = document->toString();
        onlineDiscountMessage.clear();
        noOnlineDiscountMessage.clear();
        voucherIssueAndRedeem.clear();
        onlyRedemptionMessage.clear();
        co_return;
    }
    QJsonObject texts = document->toObject();
    if (texts.contains(QStringLiteral("data")))
        texts = QJsonDocument::fromJson(texts.value(QStringLiteral("data")).toString().toUtf8()).object();
    onlineDiscountMessage = texts.value(QStringLiteral("onlineDiscountMessage")).toString();
    noOnlineDiscountMessage = texts.value(QStringLiteral("noOnlineDiscountMessage")).toString();
    voucherIssueAndRedeem = texts.value(QStringLiteral("voucherIssueAndRedeem")).toString();
    onlyRedemptionMessage = texts.value(QStringLiteral("onlyRedemptionMessage")).toString();
    whatsappOrderMessage = texts.value(QStringLiteral("defaultMessage")).toString();
}

QCoro::Task<void> MainSalesControllers::sendWhatsappMessageController(QWidget *context, bool isCustomerPremium,
                                                                      QString voucherAmount, QString phoneNumber,
                                                                      bool isOnlineDiscountSelected,
                                                                      double premiumSavings, QString message)
{
    const QPointer<QWidget> screen(context);
    if (!GlobalKeyService::isMounted(screen))
        co_return;
    QPointer<MainSalesControllers> self(this);
    Logger::writeLog(kSalesTag + QStringLiteral(" triggering whatsapp"));
    if (!co_await stateOfNetwork() || !self)
        co_return;
    const qint64 voucher = CommonSalesController::convertToInt(voucherAmount);
    if (message.isEmpty()) {
        // The default message needs its templates, which the billing screen may not have fetched yet.
        co_await getWhatsappMessage(screen.data());
        if (!self)
            co_return;
        message = getInvoiceSubmitMessage(Rounding::roundHalfAwayFromZero(premiumSavings), voucher, isCustomerPremium,
                                          isOnlineDiscountSelected);
    }
    co_await WhatsAppController().sendWhatsAppMessageUtilFunction(phoneNumber, message, QString());
}
