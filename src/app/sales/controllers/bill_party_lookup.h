#pragma once

#include "core/network/http_response.h"
#include "sales/model/sales_customer_search_data.h"
#include "sales/model/sales_doctor_search_data.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class Doctor;
class QWidget;
class SalesTabModel;

// The customer and the doctor of a bill: the searches, choosing one, and the
// customer form's create and update requests. The state lives in the tab and
// in the session (SalesModel, CustomerInputModel); these only act on it.
namespace BillPartyLookup {

// The create entries that end the suggestion lists.
extern const QString kCreateNewCustomer;
extern const QString kCreateNewDoctor;

// Searches with the tab's customer name text; the customers found and the
// create entry are appended to customerSearchList. A stale or failed
// search appends nothing.
QCoro::Task<void> searchCustomerByXParameter(std::shared_ptr<SalesTabModel> tab, QWidget *context);
// Makes the customer the tab's customer, fetches the advance balance and
// lists the tab under the customer's number in the session's customer tabs.
// A number stored as "+91" and ten digits goes into the tab as the ten digits.
QCoro::Task<void> onSelectCustomerFromSearch(std::shared_ptr<SalesTabModel> tab, SalesCustomerSearchData customer,
                                             QWidget *context);
// Sends the customer form as a changed (isEdit) or new customer: the reply
// text (the customer's ID) of a 200, nothing otherwise.
QCoro::Task<std::optional<QString>> editOrAddCustomer(bool isEdit, QWidget *context);
// The form fields of editOrAddCustomer, from the session's customer form.
FormFields customerFormFields();

// Searches doctors with the tab's doctor text; the doctors found and the
// create entry are appended to doctorSearchList. A failed search appends nothing.
QCoro::Task<void> searchDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context);
// The same search numbered in the tab: the list is emptied at once and
// filled only when no newer search of the tab has started meanwhile, so
// overlapping answers never list a doctor twice.
QCoro::Task<void> searchLatestDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context);
void onSelectDoctorFromSearch(SalesTabModel &tab, const SalesDoctorSearchData &doctor);
// A doctor saved by the register dialog as the tab's doctor: the
// registration number, the name and the record.
void onDoctorRegistered(SalesTabModel &tab, const Doctor &doctor);

// "+91" and ten digits as the ten digits; any other number unchanged.
QString tenDigitMobileNumber(const QString &number);

} // namespace BillPartyLookup
