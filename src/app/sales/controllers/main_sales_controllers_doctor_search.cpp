// The doctor field's numbered search and a doctor registered from it.
#include "sales/controllers/main_sales_controllers.h"

#include "core/logging/logger.h"
#include "core/models/doctor.h"
#include "sales/model/sales_tab_model.h"

QCoro::Task<void> MainSalesControllers::searchLatestDoctorByRegNo(std::shared_ptr<SalesTabModel> tab,
                                                                  QWidget *context)
{
    const qint64 requestID = ++tab->doctorSearchRequestCounter;
    tab->doctorSearchList.clear();
    // The answer goes into a scratch tab first, so one overtaken by a newer
    // search touches nothing of the bill.
    auto scratch = std::make_shared<SalesTabModel>();
    scratch->doctorRegNoController = tab->doctorRegNoController;
    const std::weak_ptr<SalesTabModel> weakTab = tab;
    tab.reset();

    co_await searchDoctorByRegNo(scratch, context);
    const std::shared_ptr<SalesTabModel> live = weakTab.lock();
    if (!live)
        co_return;
    if (requestID != live->doctorSearchRequestCounter) {
        Logger::writeLog(QStringLiteral("SALES      |  doctor search answer dropped: a newer search started"));
        co_return;
    }
    live->doctorSearchList = scratch->doctorSearchList;
}

void MainSalesControllers::onDoctorRegistered(SalesTabModel &tab, const Doctor &doctor)
{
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
