/*
 * Builds a doctor from a JSON record and joins the name for display. Reading is lenient: a value
 * of the wrong kind empties its own field and leaves the others as read.
 */
#include "sales/model/sales_doctor_search_data.h"

#include <QJsonObject>

namespace {

QString textAt(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    // A number is not converted, so a commission sent as 5 instead of "5" reads as empty.
    return value.isString() ? value.toString() : QString();
}

} // namespace

SalesDoctorSearchData SalesDoctorSearchData::setDataToModel(const QJsonObject &record)
{
    SalesDoctorSearchData doctor;
    doctor.registrationNumber = textAt(record, "registrationNumber");
    doctor.firstName = textAt(record, "firstName");
    doctor.lastName = textAt(record, "lastName");
    doctor.doctorPhoneNumber = textAt(record, "doctorPhoneNumber");
    doctor.specialty = textAt(record, "specialty");
    doctor.qualification = textAt(record, "qualification");
    doctor.commission = textAt(record, "commission");
    doctor.doctorEmail = textAt(record, "doctorEmail");
    doctor.address = textAt(record, "address");
    return doctor;
}

QString SalesDoctorSearchData::fullName() const
{
    // Trimming drops the joining blank when one of the names is empty, so a first name alone has
    // no trailing space.
    return (firstName + QLatin1Char(' ') + lastName).trimmed();
}
