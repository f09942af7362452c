// The customer and the doctor of a bill: searches, choosing one, and the
// customer form's create and update requests.
#include "sales/controllers/bill_party_lookup.h"

#include "core/logging/logger.h"
#include "core/models/doctor.h"
#include "core/utils/phone_numbers.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/services/doctor_services.h"
#include "sales/services/sales_services.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

const QString kSalesTag = QStringLiteral("SALES      | ");

// Index of the tab in the open tabs, -1 when it was closed.
int indexOfTab(const SalesTabModel *tab)
{
    // Also called with a null pointer when the tab is gone; onSelectCustomerFromSearch tests the
    // pointer and the index together before using either.
    return SalesModel::session().tabs().indexOf(tab);
}

} // namespace

namespace BillPartyLookup {

const QString kCreateNewCustomer = QStringLiteral("+ Create New Customer");
const QString kCreateNewDoctor = QStringLiteral("+ Create New Doctor");

QString tenDigitMobileNumber(const QString &number)
{
    return PhoneNumbers::tenDigitMobileNumber(number);
}

QCoro::Task<void> searchCustomerByXParameter(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    // The counter belongs to the session, not to the tab: if search 7 runs in one tab and 8 starts
    // in another, the answer to 7 is dropped as well.
    const qint64 requestID = ++SalesModel::session().customerSearchRequestCounter;
    const QString text = tab->customerNameController;
    // Only a weak reference is kept across the wait. Without the reset the coroutine's own
    // parameter would keep a closed tab alive until the reply came.
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    tab.reset();

    const std::optional<QJsonArray> records =
        co_await SalesServices::searchCustomerByXParameterService(text, requestID, context);
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    // A newer search may have started while this one was sent; only the
    // latest answer is listed.
    if (!records || !live || requestID != SalesModel::session().customerSearchRequestCounter)
        co_return;
    // Records are added to what the list already holds. A caller that wants this answer alone has
    // to empty the list first.
    for (const QJsonValue &record : *records) {
        const std::optional<SalesCustomerSearchData> customer = SalesCustomerSearchData::setDataToModel(record.toObject());
        // One malformed record is left out and the rest are still listed.
        if (!customer) {
            Logger::writeLog(kSalesTag + QStringLiteral(" customer record skipped: a field has the wrong type"));
            continue;
        }
        live->customerSearchList.append(*customer);
    }
    // Appended last, and also when no customer was found, so an answered search ends with a way to
    // create one.
    SalesCustomerSearchData create;
    create.name = kCreateNewCustomer;
    create.profession.clear();
    live->customerSearchList.append(create);
}

QCoro::Task<void> onSelectCustomerFromSearch(std::shared_ptr<SalesTabModel> tab, SalesCustomerSearchData customer,
                                             QWidget *context)
{
    // Both numbers are shortened before anything is copied, because the tab field, the comparison
    // after the wait and the customer map must all use the same form of the number.
    customer.phoneNo = tenDigitMobileNumber(customer.phoneNo);
    customer.whatsappNo = tenDigitMobileNumber(customer.whatsappNo);
    tab->abhaNumberController = customer.abhaNumber;
    tab->customerNameController = customer.name;
    tab->addressController = customer.address;
    tab->mobileNumberController = customer.phoneNo;
    tab->isPremiumCustomer = customer.isPremium;
    tab->nameInInvoiceController = customer.nameInInvoice;
    // The whole record is stored before the wait, so the bill belongs to the chosen customer at
    // once; the balance follows when the reply comes.
    tab->selectedCustomer = customer;
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    tab.reset();

    const qint64 balance = co_await SalesServices::getCustomerBalanceService(customer.userID, context);
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    // Looked up after the wait, since tabs opened or closed meanwhile can shift the position. A
    // tab that something still holds but that is no longer listed gives -1 and is treated as
    // closed.
    const int index = indexOfTab(live.get());
    if (!live || index < 0) {
        Logger::writeLog(kSalesTag + QStringLiteral(" customer balance dropped: its tab was closed"));
        co_return;
    }
    // Another customer chosen meanwhile keeps the balance fetched for them.
    if (live->selectedCustomer.userID != customer.userID || live->selectedCustomer.phoneNo != customer.phoneNo) {
        Logger::writeLog(kSalesTag + QStringLiteral(" customer balance dropped: another customer was chosen"));
        co_return;
    }
    live->selectedCustomer.advanceBalance = balance;
    // The tab is this customer's now, no longer an earlier one's.
    SalesModel::session().tabs().mapCustomer(customer.phoneNo, index);
    // The label changes only once the balance has arrived and the tab is mapped, and it takes the
    // name text as it reads at that moment.
    live->tabLabel = live->customerNameController;
}

FormFields customerFormFields()
{
    // Each value is sent as text, so the neighbourhood flag is spelled "true" or "false". The keys
    // are the names the request uses and must not follow a rename of the model's members.
    FormFields fields;
    fields.insert(QStringLiteral("name"), CustomerInputModel::session().patientName);
    fields.insert(QStringLiteral("phoneNo"), CustomerInputModel::session().mobileNo);
    fields.insert(QStringLiteral("profession"), CustomerInputModel::session().profession);
    fields.insert(QStringLiteral("dateOfBirth"), CustomerInputModel::session().dob);
    fields.insert(QStringLiteral("age"), CustomerInputModel::session().patientAge);
    fields.insert(QStringLiteral("city"), CustomerInputModel::session().city);
    fields.insert(QStringLiteral("address"), CustomerInputModel::session().address);
    fields.insert(QStringLiteral("whatsappNo"), CustomerInputModel::session().whatsappNo);
    fields.insert(QStringLiteral("pinCode"), CustomerInputModel::session().pincode);
    fields.insert(QStringLiteral("gender"), CustomerInputModel::session().gender);
    fields.insert(QStringLiteral("neighbourhood"),
                  CustomerInputModel::session().neighbourhood ? QStringLiteral("true") : QStringLiteral("false"));
    fields.insert(QStringLiteral("userID"), CustomerInputModel::session().userID);
    fields.insert(QStringLiteral("abhaNumber"), CustomerInputModel::session().abhaNumber);
    return fields;
}

QCoro::Task<std::optional<QString>> editOrAddCustomer(bool isEdit, QWidget *context)
{
    // The fields are read before the first wait, so typing in the form while the request runs does
    // not change what is sent.
    const FormFields fields = customerFormFields();
    if (isEdit)
        co_return co_await SalesServices::editExistingCustomerService(fields, context);
    co_return co_await SalesServices::createNewCustomerService(fields, context);
}

QCoro::Task<void> searchDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    const QString text = tab->doctorRegNoController;
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    tab.reset();
    // Doctors are gathered here and reach the tab only after the whole reply has been read, so a
    // failure leaves its list as it was.
    QList<SalesDoctorSearchData> found;
    try {
        const std::optional<HttpResponse> reply = co_await DoctorServices::searchDoctorByNameRegNoService(text, context);
        // A missing reply, a status other than 200 and a body that is no JSON array all throw into
        // the one handler below, which logs the reason and ends the search without a create entry.
        if (!reply)
            throw std::runtime_error("no reply");
        if (reply->statusCode != 200)
            throw std::runtime_error("status " + std::to_string(reply->statusCode));
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(reply->body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isArray())
            throw std::runtime_error("the reply is no JSON list");
        for (const QJsonValue &record : document.array())
            found.append(SalesDoctorSearchData::setDataToModel(record.toObject()));
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("Error doctor search: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live)
        co_return;
    live->doctorSearchList.append(found);
    SalesDoctorSearchData create;
    create.firstName = kCreateNewDoctor;
    live->doctorSearchList.append(create);
}

// Sets the two visible texts and the record together, so that they name the same doctor.
void onSelectDoctorFromSearch(SalesTabModel &tab, const SalesDoctorSearchData &doctor)
{
    tab.doctorRegNoController = doctor.registrationNumber;
    tab.doctorNameController = doctor.fullName();
    tab.selectedDoctor = doctor;
}

QCoro::Task<void> searchLatestDoctorByRegNo(std::shared_ptr<SalesTabModel> tab, QWidget *context)
{
    // Unlike the customer search, this counter is kept in the tab, so searches in different tabs
    // do not overtake each other.
    const qint64 requestID = ++tab->doctorSearchRequestCounter;
    tab->doctorSearchList.clear();
    // The answer goes into a scratch tab first, so one overtaken by a newer
    // search touches nothing of the bill.
    auto scratch = std::make_shared<SalesTabModel>();
    // The search text is the only input searchDoctorByRegNo reads from its tab, so nothing else
    // needs copying into the scratch one.
    scratch->doctorRegNoController = tab->doctorRegNoController;
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    tab.reset();

    // The callee releases its own reference to the scratch tab at once. The local variable here
    // keeps it alive, and without it the answer would have nowhere to go.
    co_await searchDoctorByRegNo(scratch, context);
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live)
        co_return;
    if (requestID != live->doctorSearchRequestCounter) {
        Logger::writeLog(QStringLiteral("SALES      |  doctor search answer dropped: a newer search started"));
        co_return;
    }
    // Assigned, not appended, so the list holds this answer alone. After a failed search the
    // scratch list is empty, and the suggestions stay empty without a create entry.
    live->doctorSearchList = scratch->doctorSearchList;
}

void onDoctorRegistered(SalesTabModel &tab, const Doctor &doctor)
{
    // The dialog's doctor is copied field by field into the search record type, so that a newly
    // registered doctor takes the same path as one chosen from the list.
    SalesDoctorSearchData record;
    record.registrationNumber = doctor.registrationNumber;
    record.firstName = doctor.firstName;
    record.lastName = doctor.lastName;
    record.doctorPhoneNumber = doctor.doctorPhoneNumber;
    record.specialty = doctor.specialty;
    record.qualification = doctor.qualification;
    record.commission = doctor.commission;
    record.doctorEmail = doctor.doctorEmail;
    record.address = doctor.address;
    // The record too, not only the texts: a later edit opens this doctor.
    onSelectDoctorFromSearch(tab, record);
}

} // namespace BillPartyLookup
