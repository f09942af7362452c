/*
 * Builds a doctor from eleven texts and turns it into JSON, a log text or a hash. The three
 * outputs read the public fields directly and change nothing, so they reflect whatever the fields
 * hold at that moment.
 */
#include "core/models/doctor.h"

#include <utility>

// All parameters are QString, so the compiler cannot catch two swapped arguments. They share the
// fields' names and are moved from, so the body must not read them.
Doctor::Doctor(QString registrationNumber, QString firstName, QString lastName, QString doctorPhoneNumber,
               QString doctorEmail, QString address, QString city, QString pincode, QString specialty,
               QString qualification, QString commission)
    : registrationNumber(std::move(registrationNumber)),
      firstName(std::move(firstName)),
      lastName(std::move(lastName)),
      doctorPhoneNumber(std::move(doctorPhoneNumber)),
      doctorEmail(std::move(doctorEmail)),
      address(std::move(address)),
      city(std::move(city)),
      pincode(std::move(pincode)),
      specialty(std::move(specialty)),
      qualification(std::move(qualification)),
      commission(std::move(commission))
{
}

// Empty fields are written as empty texts, so all eleven keys are present.
QJsonObject Doctor::toJson() const
{
    return QJsonObject{
        {QStringLiteral("registrationNumber"), registrationNumber},
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("doctorPhoneNumber"), doctorPhoneNumber},
        {QStringLiteral("doctorEmail"), doctorEmail},
        {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},
        {QStringLiteral("pincode"), pincode},
        {QStringLiteral("specialty"), specialty},
        {QStringLiteral("qualification"), qualification},
        {QStringLiteral("commission"), commission},
    };
}

// The labels differ from the JSON keys, such as regNo and pinCode, and values are not escaped, so
// this is not a format to parse back.
QString Doctor::toString() const
{
    return QStringLiteral("Doctor{regNo: ") + registrationNumber + QStringLiteral(", firstName: ") + firstName
        + QStringLiteral(", lastName: ") + lastName + QStringLiteral(", contactNo: ") + doctorPhoneNumber
        + QStringLiteral(", email: ") + doctorEmail + QStringLiteral(", address: ") + address
        + QStringLiteral(", city: ") + city + QStringLiteral(", pinCode: ") + pincode + QStringLiteral(", specialty: ")
        + specialty + QStringLiteral(", qualification: ") + qualification + QStringLiteral(", commission: ")
        + commission + QStringLiteral("}");
}

// Equal doctors give equal hashes for the same seed. Exclusive or ignores position, so swapping
// first and last name gives the same hash; operator== tells such doctors apart.
size_t Doctor::hashCode(size_t seed) const
{
    size_t h = 0;
    for (const QString *text : {&registrationNumber, &firstName, &lastName, &doctorPhoneNumber, &doctorEmail, &address,
                                &city, &pincode, &specialty, &qualification, &commission})
        h ^= ::qHash(*text, seed);
    return h;
}
