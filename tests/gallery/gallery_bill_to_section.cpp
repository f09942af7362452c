// The bill-to section and the doctor box, over demo tabs.
//
// Searching talks to the REST service: start the stand-in
// (`brivana_backend_server`), press "Sign in to the stand-in" on the record
// dialogs page, then type three letters of a customer ("Vik") or two of a
// doctor ("KM"). Without a service the boxes list nothing.
#include "gallery/gallery_registry.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_section.h"
#include "sales/view/doctor_search_field.h"
#include "widgets/responsive.h"

#include <QFormLayout>
#include <QLabel>
#include <memory>

namespace {

// A bill with a premium customer and a doctor.
std::shared_ptr<SalesTabModel> demoTab()
{
    auto tab = std::make_shared<SalesTabModel>();
    SalesCustomerSearchData customer;
    customer.userID = QStringLiteral("CUS-0002");
    customer.name = QStringLiteral("Vikram Nair");
    customer.nameInInvoice = QStringLiteral("Vikram Nair");
    customer.phoneNo = QStringLiteral("9000001002");
    customer.address = QStringLiteral("357, Patil Main Road");
    customer.isPremium = true;
    tab->selectedCustomer = customer;
    tab->customerNameController = customer.name;
    tab->mobileNumberController = customer.phoneNo;
    tab->nameInInvoiceController = customer.nameInInvoice;
    tab->isPremiumCustomer = true;
    tab->doctorRegNoController = QStringLiteral("KMC-68559");
    tab->doctorNameController = QStringLiteral("Ananya Nair");
    tab->selectedDoctor.registrationNumber = QStringLiteral("KMC-68559");
    tab->selectedDoctor.firstName = QStringLiteral("Ananya");
    tab->selectedDoctor.lastName = QStringLiteral("Nair");
    return tab;
}

QWidget *buildBillToSection()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    form->addRow(QStringLiteral("New bill"), new CustomerSection(800, std::make_shared<SalesTabModel>()));
    form->addRow(QStringLiteral("Customer and doctor chosen"), new CustomerSection(800, demoTab()));

    auto saved = demoTab();
    saved->isViewMode = true;
    saved->showGstinField = true;
    saved->gstinController = QStringLiteral("29ABCDE1234F1Z5");
    form->addRow(QStringLiteral("Saved bill (view mode)"), new CustomerSection(800, saved));

    auto collapsed = demoTab();
    collapsed->isCustomerSectionExpanded = false;
    form->addRow(QStringLiteral("Collapsed"), new CustomerSection(800, collapsed));

    // The popup's look: outlined, no size of its own.
    form->addRow(QStringLiteral("Doctor box, outlined"),
                 new DoctorSearchField(std::make_shared<SalesTabModel>(), std::nullopt, std::nullopt, QString(), true));
    return page;
}

} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Bill-to section"), [] { return buildBillToSection(); });
