/*
 * Builds a click-to-chat link from a phone number and message and hands it to the platform's URL
 * launcher. The base address is looked up anew for each link, so a changed override applies from
 * the next message. Sending does not run the number or customer-name checks itself; they are
 * separate calls. Failures are only logged, so the awaiting caller gets no result.
 */
#include "core/integrations/whatsapp_controller.h"

#include "core/logging/logger.h"
#include "core/platform/platform_services.h"
#include "core/session/store_settings.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
// Function-local static, built on first use and shared by the whole process, so an override
// outlives any controller object.
QString &baseOverride()
{
    static QString url;
    return url;
}

QString withSlash(QString url)
{
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}
} // namespace

QString WhatsAppController::clickToChatBaseUrl()
{
    // The override wins over the environment variable, which wins over the built-in address.
    if (!baseOverride().isEmpty())
        return baseOverride();
    if (const QByteArray env = qgetenv("BRIVANA_WHATSAPP_URL"); !env.isEmpty())
        return withSlash(QString::fromUtf8(env));
    return QStringLiteral("https://wa.me/");
}

void WhatsAppController::setClickToChatBaseUrl(const QString &url)
{
    baseOverride() = url.isEmpty() ? QString() : withSlash(url);
}

bool WhatsAppController::isValidPhoneNumber(const QString &number) const
{
    // Anchored as a whole: "$" alone would let a trailing line break through.
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("[6-9][0-9]{9}")));
    // "09876543210" is matched as "9876543210"; an 11-character number without the leading 0 stays
    // whole and fails the ten-digit pattern.
    const QString digits = number.size() == 11 && number.startsWith(QLatin1Char('0')) ? number.mid(1) : number;
    return mobile.match(digits).hasMatch();
}

bool WhatsAppController::isDummyCustomer(const QString &name) const
{
    for (const QLatin1String prefix : {QLatin1String("cash"), QLatin1String("dummy"), QLatin1String("dummy customer")})
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

QCoro::Task<void> WhatsAppController::sendWhatsAppMessageUtilFunction(QString number, QString message,
                                                                      QString paymentLink)
{
    if (message.isEmpty()) {
        Logger::writeLog(QStringLiteral("Message is empty. Aborting WhatsApp message send."));
        co_return;
    }
    const QString recipient = QStringLiteral("91") + number;
    // Appended before encoding, so the line breaks and any "&" in the link stay inside the text
    // parameter.
    if (StoreSettings::qrPaymentLinkForWhatsappMessage && !paymentLink.isEmpty())
        message += QStringLiteral("\n\nPay the due amount at ") + paymentLink;
    // As a URI component: everything but letters, digits and -_.!~*'() is percent-encoded.
    const QByteArray text = QUrl::toPercentEncoding(message, QByteArrayLiteral("!*'()"));
    const QString link = clickToChatBaseUrl() + recipient + QStringLiteral("/?text=") + QString::fromLatin1(text);
    const QUrl url(link, QUrl::StrictMode);
    UrlLauncher *launcher = PlatformServices::urls();
    if (!url.isValid() || !launcher || !launcher->openUrl(url))
        Logger::writeLog(QStringLiteral("Could not launch ") + link);
    co_return;
}
