#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// The doctor of a bill and of the doctor register.
class Doctor {
public:
    Doctor() = default;
    Doctor(QString registrationNumber, QString firstName, QString lastName, QString doctorPhoneNumber,
           QString doctorEmail, QString address, QString city, QString pincode, QString specialty,
           QString qualification, QString commission);

    QString registrationNumber;
    QString firstName;
    QString lastName;
    QString doctorPhoneNumber;
    QString doctorEmail;
    QString address;
    QString city;
    QString pincode;
    QString specialty;
    QString qualification;
    QString commission; // percent, as text

    // The eleven fields under their JSON keys; the body of a registration.
    QJsonObject toJson() const;
    // "Doctor{regNo: ..., firstName: ..., ...}" for log lines.
    QString toString() const;
    // Exclusive or of the eleven texts' hashes.
    size_t hashCode(size_t seed = 0) const;

    bool operator==(const Doctor &other) const = default;
};

inline size_t qHash(const Doctor &doctor, size_t seed = 0)
{
    return doctor.hashCode(seed);
}
