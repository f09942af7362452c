/*
 * Validates typed customer details with text functions that keep no state between calls, so they
 * can run in any order. The format checks share one regular expression helper that must match the
 * whole text, while age and date of birth are read as numbers and held to a range. The customer
 * dialog runs the field checks before a save, then puts the server's reply through the ID check
 * before the tab takes over the customer.
 */
#include "sales/view/customer_form_checks.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Whole-text match: "$" alone would also let a final line break through.
bool matchesWhole(const QString &pattern, const QString &text)
{
    // anchoredPattern() groups the pattern before anchoring it, so both alternatives of the ABHA
    // pattern have to span the whole text.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(text).hasMatch();
}

const QString kMobilePattern = QStringLiteral("[6-9]\\d{9}");

bool isLeapYear(int year)
{
    // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

QString CustomerFormChecks::mobileNumber(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Enter mobile number");
    if (!matchesWhole(kMobilePattern, text))
        return QStringLiteral("Enter valid 10 digit mobile number");
    return {};
}

QString CustomerFormChecks::patientName(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Enter patient name") : QString();
}

QString CustomerFormChecks::abhaNumber(const QString &text)
{
    // Optional: 14 digits, or at least 16 letters, digits and hyphens. 12-3456-7890-1234 has 17
    // characters and passes by the second form, while 15 digits fail both.
    if (text.isEmpty() || matchesWhole(QStringLiteral("(\\d{14}|[0-9a-zA-Z\\-]{16,})"), text))
        return {};
    return QStringLiteral("Enter valid ABHA No.");
}

QString CustomerFormChecks::whatsappNumber(const QString &text)
{
    if (text.isEmpty() || matchesWhole(kMobilePattern, text))
        return {};
    return QStringLiteral("Enter valid 10 digit WhatsApp number");
}

QString CustomerFormChecks::age(const QString &text)
{
    if (text.isEmpty())
        return {};
    bool isNumber = false;
    const int years = text.toInt(&isNumber);
    // Both ends of the range pass, so 0 and 120 are valid; 12.5 is not a whole number and fails.
    if (!isNumber || years < 0 || years > 120)
        return QStringLiteral("Enter valid age");
    return {};
}

QString CustomerFormChecks::dateOfBirth(const QString &text)
{
    const QString date = text.trimmed();
    if (date.isEmpty())
        return {};
    QChar separator;
    if (date.contains(QLatin1Char('-')))
        separator = QLatin1Char('-');
    else if (date.contains(QLatin1Char('/')))
        separator = QLatin1Char('/');
    else
        return QStringLiteral("Use format: dd-mm-yyyy or dd/mm/yyyy");
    // Empty parts are kept, so 1--2020 still gives three parts and fails below as not a number; a
    // mixed 1-2/2020 gives two and stops at the count.
    const QStringList parts = date.split(separator);
    if (parts.size() != 3)
        return QStringLiteral("Invalid date format");
    bool dayRead = false;
    bool monthRead = false;
    bool yearRead = false;
    const int day = parts.at(0).toInt(&dayRead);
    const int month = parts.at(1).toInt(&monthRead);
    const int year = parts.at(2).toInt(&yearRead);
    if (!dayRead || !monthRead || !yearRead)
        return QStringLiteral("Date must contain only numbers");
    if (month < 1 || month > 12)
        return QStringLiteral("Month must be between 1 and 12");
    if (day < 1 || day > 31)
        return QStringLiteral("Day must be between 1 and 31");
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30)
        return QStringLiteral("This month has only 30 days");
    // Day 29 depends on the year: 29-02-2024 passes, 29-02-2023 does not.
    if (month == 2) {
        if (isLeapYear(year) && day > 29)
            return QStringLiteral("February in a leap year has only 29 days");
        if (!isLeapYear(year) && day > 28)
            return QStringLiteral("February has only 28 days");
    }
    return {};
}

QString CustomerFormChecks::pincode(const QString &text)
{
    if (text.isEmpty() || matchesWhole(QStringLiteral("\\d{6}"), text))
        return {};
    return QStringLiteral("Enter valid 6 digit pincode");
}

bool CustomerFormChecks::isDigitsOnly(const QString &text)
{
    return matchesWhole(QStringLiteral("\\d+"), text);
}

bool CustomerFormChecks::isBareCustomerID(const QString &reply)
{
    const QString id = reply.trimmed();
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        if (c.isSpace() || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('[')
            || c == QLatin1Char(']') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return false;
    }
    return true;
}
