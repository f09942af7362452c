#pragma once

#include <QString>
#include <memory>

// The party of a sales bill; one record is shared by the four bills of a tab.
class CustomerBillData {
public:
    // A separate record with the same values, for a copied tab.
    std::shared_ptr<CustomerBillData> clone() const;

    QString name;
    QString phoneNumber;
    QString address;
    QString doctorRegistrationNumber;
    QString doctorName;
    QString billDateTime;
    QString posName;
    QString whatsappNumber;
    // Empty for a consumer.
    QString gstin;
    bool isPremium = false;
};
