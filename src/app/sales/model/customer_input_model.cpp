/*
 * Moves customer data between the input form and the customer record of a bill.
 * assignFromSelectedCustomer fills the form for editing, getCustomerDataFromInputModel builds a
 * new record from it, and clearAllFields empties it for a fresh entry. None of the three notifies
 * listeners. The form is shared through session(), so what one use leaves in it is still there for
 * the next.
 */
#include "sales/model/customer_input_model.h"

#include "core/state/shared_states.h"

CustomerInputModel &CustomerInputModel::session()
{
    return *SharedStates::get<CustomerInputModel>();
}

// The empty first entry matches the empty text that clearAllFields leaves in the form.
const QStringList CustomerInputModel::professionList{QString(), QStringLiteral("Doctor"), QStringLiteral("Nurse"),
                                                     QStringLiteral("Health professional"), QStringLiteral("Other")};
const QStringList CustomerInputModel::genderList{QString(), QStringLiteral("Male"), QStringLiteral("Female"),
                                                 QStringLiteral("Other")};

void CustomerInputModel::clearAllFields()
{
    for (QString *text : {&userID, &mobileNo, &patientName, &abhaNumber, &whatsappNo, &patientAge, &dob, &address, &city,
                          &pincode, &community, &gender, &profession})
        text->clear();
    neighbourhood = false;
}

void CustomerInputModel::assignFromSelectedCustomer(const SalesCustomerSearchData &customer)
{
    userID = customer.userID;
    mobileNo = customer.phoneNo;
    // The form has a single name field, which takes the invoice name; on the way back it fills
    // both names.
    patientName = customer.nameInInvoice;
    abhaNumber = customer.abhaNumber;
    whatsappNo = customer.whatsappNo;
    patientAge = customer.age;
    dob = customer.dateOfBirth;
    address = customer.address;
    city = customer.city;
    pincode = customer.pinCode;
    // The default stands in for an empty text in the form alone; the customer passed in stays as
    // it was.
    gender = customer.gender.isEmpty() ? QStringLiteral("Male") : customer.gender;
    profession = customer.profession.isEmpty() ? QStringLiteral("Doctor") : customer.profession;
    neighbourhood = customer.isPremium;
}

SalesCustomerSearchData CustomerInputModel::getCustomerDataFromInputModel(qint64 balance) const
{
    SalesCustomerSearchData customer;
    customer.userID = userID;
    customer.name = patientName;
    customer.nameInInvoice = patientName;
    customer.phoneNo = mobileNo;
    customer.whatsappNo = whatsappNo;
    customer.abhaNumber = abhaNumber;
    customer.address = address;
    customer.dateOfBirth = dob;
    customer.age = patientAge;
    customer.gender = gender;
    customer.pinCode = pincode;
    customer.city = city;
    customer.profession = profession;
    customer.isPremium = neighbourhood;
    // The form has no field for the balance, so the caller must hand it over or it would be lost
    // in the new record.
    customer.advanceBalance = balance;
    return customer;
}

