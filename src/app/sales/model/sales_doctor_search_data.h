#pragma once

#include <QString>

class QJsonObject;

// A doctor of the bill-to section's search.
struct SalesDoctorSearchData {
    QString registrationNumber;
    QString firstName; // "+ Create New Doctor" for the search's create entry
    QString lastName;
    QString doctorPhoneNumber;
    QString specialty;
    QString qualification;
    QString commission;
    QString doctorEmail;
    QString address;

    // Each field from the key of its name; a missing or non-text value is empty.
    static SalesDoctorSearchData setDataToModel(const QJsonObject &record);
    SalesDoctorSearchData clone() const { return *this; }
    // First and last name joined by a blank, trimmed.
    QString fullName() const;

    bool operator==(const SalesDoctorSearchData &other) const = default;
};
