// The bill's customer dialogs: the customer details popup asked for before
// payment and the customer register and update dialog, over a demo tab.
//
// Searching and saving talk to the REST service: start the stand-in
// (`brivana_backend_server`; elsewhere point BRIVANA_BASE_URL at it), press
// "Sign in to the stand-in", then search for "vikram" or register someone.
#include "gallery/gallery_registry.h"
#include "core/network/api_constants.h"
#include "core/utils/fire_and_forget.h"
#include "sales/model/customer_input_model.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/customer_details_popup.h"
#include "sales/view/customer_input_dialog.h"
#include "widgets/buttons/focusable_button.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>

namespace {

// Makes a new tab on each call, so no two dialogs share one. The controller texts and the selected
// customer describe the same person and have to be changed together.
std::shared_ptr<SalesTabModel> demoTab()
{
    auto tab = std::make_shared<SalesTabModel>();
    tab->customerNameController = QStringLiteral("Vikram Nair");
    tab->nameInInvoiceController = QStringLiteral("Vikram Nair");
    tab->invoiceDateController = SalesTabModel::todayText();
    tab->selectedCustomer.userID = QStringLiteral("CUS-0002");
    tab->selectedCustomer.name = QStringLiteral("Vikram Nair");
    tab->selectedCustomer.nameInInvoice = QStringLiteral("Vikram Nair");
    tab->selectedCustomer.phoneNo = QStringLiteral("9000001002");
    tab->selectedCustomer.city = QStringLiteral("Mysuru");
    tab->selectedCustomer.address = QStringLiteral("12 MG Road");
    tab->selectedCustomer.isPremium = true;
    tab->mobileNumberController = tab->selectedCustomer.phoneNo;
    return tab;
}

// The four previewed dialogs are locals and are destroyed on return, so the widgets put into the
// form must not refer to them. The buttons at the bottom open separate, live dialogs over the
// page.
QWidget *buildCustomerDialogs()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    // The shared form is the session's: previews leave it as they found it.
    CustomerInputModel &model = CustomerInputModel::session();
    // Pointers into the session's form, in a fixed order that the saved copies share: index 0 is
    // the mobile number, index 12 the profession. A text field that is missing from this list
    // would not be put back after the previews.
    QString *fields[] = {&model.mobileNo, &model.patientName, &model.abhaNumber, &model.whatsappNo,
                         &model.patientAge, &model.dob, &model.address, &model.city,
                         &model.pincode, &model.community, &model.userID, &model.gender,
                         &model.profession};
    QStringList kept;
    for (QString *field : fields)
        kept << *field;
    // Held apart from the list because the array takes only strings.
    const bool keptPremium = model.neighbourhood;
    // Has to come after the copies are taken and before the register dialog is built, so that
    // preview does not start from what the session's form held.
    model.clearAllFields();
    CustomerInputDialog registerDialog(1280, demoTab(), false, QStringLiteral("9876543210"));
    form->addRow(QStringLiteral("CustomerInputDialog (register)"), dialogPreview(registerDialog));
    // Fills the shared form only once the register preview is taken. Done earlier, the demo
    // customer's details would already be in the form behind that preview.
    model.assignFromSelectedCustomer(demoTab()->selectedCustomer);
    CustomerInputDialog updateDialog(1280, demoTab(), true, std::nullopt);
    form->addRow(QStringLiteral("CustomerInputDialog (update)"), dialogPreview(updateDialog));
    // Writes each copy back through the pointer of the same index, so the session's form is as
    // before when the page is returned.
    for (int i = 0; i < kept.size(); ++i)
        *fields[i] = kept.at(i);
    model.neighbourhood = keptPremium;

    CustomerDetailsPopup popup(std::make_shared<SalesTabModel>(), 800, 1280, {}, {});
    form->addRow(QStringLiteral("CustomerDetailsPopup"), dialogPreview(popup));
    CustomerDetailsPopup detailed(demoTab(), 800, 1280, {}, {});
    // Calls the handler directly instead of pressing a button. It must run before the preview is
    // taken for the added details to show in it.
    detailed.handleAddMoreDetails();
    form->addRow(QStringLiteral("CustomerDetailsPopup (more details)"), dialogPreview(detailed));

    // The presses below start coroutines that can still be waiting when the page is gone. A
    // QPointer turns null when its widget is destroyed, so they can test for that instead of using
    // a dangling pointer.
    QPointer<QWidget> context(page);
    auto *status = new QLabel(QStringLiteral("Not signed in: ") + ApiConstants::URL(), page);
    auto *outcome = new QLabel(page);
    outcome->setWordWrap(true);
    QPointer<QLabel> statusGuard(status);
    QPointer<QLabel> outcomeGuard(outcome);
    const QColor teal(AppColors::teal);
    auto *signIn = new FocusableButton(1280, 800, teal, [statusGuard] {
        // The inner lambda takes the guard as a parameter and captures nothing. Parameters are
        // copied into the coroutine's frame, while captures would live in a temporary lambda that
        // is gone once the coroutine first suspends.
        fireAndForget([](QPointer<QLabel> label) -> QCoro::Task<void> { co_await signInGalleryToStandIn(label); }(statusGuard),
                      QStringLiteral("gallery sign-in"));
    }, QStringLiteral("Sign in to the stand-in"));
    auto *openPopup = new FocusableButton(1280, 800, teal, [context, outcomeGuard] {
        fireAndForget(
            [](QPointer<QWidget> ctx, QPointer<QLabel> label) -> QCoro::Task<void> {
                // The coroutine's frame holds this tab across the wait, so what the popup stored
                // in it can be read after it has closed.
                auto tab = std::make_shared<SalesTabModel>();
                const bool next = co_await CustomerDetailsPopup::show(ctx, tab, 800, 1280, {}, {});
                // The label may have been destroyed while the popup was open. If it is still
                // there, choosing the demo customer and going on gives "Next: Vikram Nair
                // (CUS-0002)"; closing an untouched popup gives "Closed: no customer".
                if (label)
                    label->setText((next ? QStringLiteral("Next: ") : QStringLiteral("Closed: "))
                                   + (tab->selectedCustomer.userID.isEmpty()
                                          ? QStringLiteral("no customer")
                                          : tab->customerNameController + QStringLiteral(" (")
                                                + tab->selectedCustomer.userID + QStringLiteral(")")));
            }(context, outcomeGuard),
            QStringLiteral("gallery customer details"));
    }, QStringLiteral("Open the customer details"));
    auto *openRegister = new FocusableButton(1280, 800, teal, [context, outcomeGuard] {
        fireAndForget(
            [](QPointer<QWidget> ctx, QPointer<QLabel> label) -> QCoro::Task<void> {
                auto tab = std::make_shared<SalesTabModel>();
                // Empties the session's form before the name goes in. In the other order the
                // clearing would wipe the name again.
                CustomerInputModel::session().clearAllFields();
                CustomerInputModel::session().patientName = QStringLiteral("Asha Rao");
                co_await CustomerInputDialog::show(ctx, 1280, tab, false, QStringLiteral("Asha Rao"));
                // The tab started without a customer, so an ID found here was set while the dialog
                // was open, and an empty one is reported as not registered.
                if (label)
                    label->setText(tab->selectedCustomer.userID.isEmpty()
                                       ? QStringLiteral("Not registered")
                                       : QStringLiteral("Registered ") + tab->selectedCustomer.userID);
            }(context, outcomeGuard),
            QStringLiteral("gallery customer register"));
    }, QStringLiteral("Register a customer"));
    form->addRow(QString(), signIn);
    form->addRow(QString(), status);
    form->addRow(QString(), openPopup);
    form->addRow(QString(), openRegister);
    form->addRow(QString(), outcome);
    return page;
}

} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Customer details and register"), buildCustomerDialogs);
