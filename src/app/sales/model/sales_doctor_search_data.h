#pragma once

#include <QString>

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

    bool operator==(const SalesDoctorSearchData &other) const = default;
};
