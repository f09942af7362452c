#pragma once

#include <QString>
#include <optional>

class QJsonObject;

// The customer of a bill, or a result of the bill-to search. An empty userID
// means no customer is chosen.
struct SalesCustomerSearchData {
    QString userID;
    QString name;
    QString nameInInvoice;
    QString phoneNo;
    QString whatsappNo;
    QString abhaNumber;
    QString address;
    QString dateOfBirth;
    QString age;
    QString gender;
    QString pinCode;
    QString city;
    QString profession;
    bool isPremium = false;
    qint64 advanceBalance = 0; // rupees

    // Nothing when a key read as text holds another kind of value.
    static std::optional<SalesCustomerSearchData> setDataToModel(const QJsonObject &map);

    SalesCustomerSearchData clone() const { return *this; }

    bool operator==(const SalesCustomerSearchData &other) const = default;
};
