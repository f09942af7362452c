#pragma once

#include "core/change_notifier.h"
#include "sales/model/sales_customer_search_data.h"

#include <QString>
#include <QStringList>

// The customer input dialog's form, one for the signed-in session (an object
// of the root state table, made anew at each sign-in and sign-out): cleared
// when the dialog registers a customer, filled from the bill's customer when
// it edits one.
class CustomerInputModel : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
    // The session's form.
    static CustomerInputModel &session();

    QString mobileNo;
    QString patientName;
    QString abhaNumber;
    QString whatsappNo;
    QString patientAge;
    QString dob;
    QString address;
    QString city;
    QString pincode;
    QString community;
    QString userID;
    QString gender;
    QString profession;
    bool neighbourhood = false;

    static const QStringList professionList;
    static const QStringList genderList;

    void clearAllFields();
    // The customer's fields into the form; gender "Male" and profession
    // "Doctor" where the customer has none.
    void assignFromSelectedCustomer(const SalesCustomerSearchData &customer);
    // The form as a customer (name and invoice name both from the name field)
    // with the given advance balance.
    SalesCustomerSearchData getCustomerDataFromInputModel(qint64 balance) const;
};
