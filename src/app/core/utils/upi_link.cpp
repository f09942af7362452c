/*
 * Assembles a UPI payment link by encoding each value once and joining the results behind fixed
 * parameter names.
 */
#include "core/utils/upi_link.h"

#include "core/calculations/number_text.h"

QString UpiLink::encodeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // One pass over the input, so a "%" that an escape adds is not escaped again: "5% & up"
    // becomes "5%25 %26 up".
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '%': out += QStringLiteral("%25"); break;
        case '&': out += QStringLiteral("%26"); break;
        case '=': out += QStringLiteral("%3D"); break;
        case '#': out += QStringLiteral("%23"); break;
        case '+': out += QStringLiteral("%2B"); break;
        default: out += c;
        }
    }
    return out;
}

QString UpiLink::amountText(double amount)
{
    return NumberText::shortestWithFraction(amount);
}

QString UpiLink::paymentLink(const QString &upiId, const QString &payeeName, double amount, const QString &note)
{
    return QStringLiteral("upi://pay?pa=") + encodeValue(upiId) + QStringLiteral("&pn=") + encodeValue(payeeName)
           + QStringLiteral("&am=") + encodeValue(amountText(amount)) + QStringLiteral("&tn=") + encodeValue(note);
}
