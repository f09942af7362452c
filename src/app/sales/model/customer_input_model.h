#pragma once

#include "sales/model/sales_customer_search_data.h"

#include <QString>
#include <QStringList>

// The customer input dialog's form, one for the whole application: cleared
// when the dialog registers a customer, filled from the bill's customer when
// it edits one.
class CustomerInputModel {
public:
    static QString mobileNo;
    static QString patientName;
    static QString abhaNumber;
    static QString whatsappNo;
    static QString patientAge;
    static QString dob;
    static QString address;
    static QString city;
    static QString pincode;
    static QString community;
    static QString userID;
    static QString gender;
    static QString profession;
    static bool neighbourhood;

    static const QStringList professionList;
    static const QStringList genderList;

    static void clearAllFields();
    // The customer's fields into the form; gender "Male" and profession
    // "Doctor" where the customer has none.
    static void assignFromSelectedCustomer(const SalesCustomerSearchData &customer);
    // The form as a customer (name and invoice name both from the name field)
    // with the given advance balance.
    static SalesCustomerSearchData getCustomerDataFromInputModel(qint64 balance);
};
