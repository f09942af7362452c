#pragma once

#include <QString>

// The checks of the customer form, one per field: the message under the
// field, or an empty text when the field passes. Patterns apply to the text
// as typed; the name and the date of birth are trimmed first.
class CustomerFormChecks {
public:
    static QString mobileNumber(const QString &text);
    static QString patientName(const QString &text);
    static QString abhaNumber(const QString &text);
    static QString whatsappNumber(const QString &text);
    static QString age(const QString &text);
    static QString dateOfBirth(const QString &text);
    static QString pincode(const QString &text);

    // Whether the text is all digits, the search text that prefills the
    // mobile number rather than the name.
    static bool isDigitsOnly(const QString &text);
    // Whether a save reply is a customer ID by itself: not empty once trimmed,
    // without blanks, braces, brackets or quotes. Anything else is a server
    // message that must never become a customer's ID.
    static bool isBareCustomerID(const QString &reply);
};
