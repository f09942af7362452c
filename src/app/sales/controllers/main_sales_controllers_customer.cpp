// The customer and doctor entry points of the billing screen (BillPartyLookup).
#include "sales/controllers/main_sales_controllers.h"

#include "sales/controllers/bill_party_lookup.h"

#include <utility>

// Bound to the unit's texts: a reference needs no initialisation order.
const QString &MainSalesControllers::kCreateNewCustomer = BillPartyLookup::kCreateNewCustomer;
// No text is copied: both names refer to one QString, so a comparison made through either class
// sees the same entry.
const QString &MainSalesControllers::kCreateNewDoctor = BillPartyLookup::kCreateNewDoctor;

QString MainSalesControllers::tenDigitMobileNumber(const QString &number)
{
    return BillPartyLookup::tenDigitMobileNumber(number);
}

QCoro::Task<void> MainSalesControllers::searchCustomerByXParameter(std::shared_ptr<SalesTabModel> tab,
                                                                   QWidget *context)
{
    // The tab travels as a shared_ptr by value, since the search can suspend and a reference to
    // the tab could dangle by the time it resumes.
    return BillPartyLookup::searchCustomerByXParameter(std::move(tab), context);
}

QCoro::Task<void> MainSalesControllers::onSelectCustomerFromSearch(std::shared_ptr<SalesTabModel> tab,
                                                                   SalesCustomerSearchData customer, QWidget *context)
{
    // The chosen customer is this call's own copy, so it can be moved on; the list it was picked
    // from may be cleared meanwhile.
    return BillPartyLookup::onSelectCustomerFromSearch(std::move(tab), std::move(customer), context);
}

FormFields MainSalesControllers::customerFormFields()
{
    return BillPartyLookup::customerFormFields();
}

QCoro::Task<std::optional<QString>> MainSalesControllers::editOrAddCustomer(bool isEdit, QWidget *context)
{
    // The optional passes through untouched: no value and an empty string are different answers,
    // and callers have to test for the value before reading it.
    return BillPartyLookup::editOrAddCustomer(isEdit, context);
}

QCoro::Task<void> MainSalesControllers::searchDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    return BillPartyLookup::searchDoctorByRegNo(std::move(tab), context);
}

QCoro::Task<void> MainSalesControllers::searchLatestDoctorByRegNo(std::shared_ptr<SalesTabModel> tab,
                                                                  QWidget *context)
{
    return BillPartyLookup::searchLatestDoctorByRegNo(std::move(tab), context);
}

void MainSalesControllers::onSelectDoctorFromSearch(SalesTabModel &tab, const SalesDoctorSearchData &doctor)
{
    // Runs to its end before returning, so plain references are enough here, unlike in the
    // searches that return a task.
    BillPartyLookup::onSelectDoctorFromSearch(tab, doctor);
}

void MainSalesControllers::onDoctorRegistered(SalesTabModel &tab, const Doctor &doctor)
{
    BillPartyLookup::onDoctorRegistered(tab, doctor);
}
