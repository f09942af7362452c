// The bill tab row, the strips under the grid and the return, bill-choice and
// prescription dialogs, fed with a demo tab.
#include "gallery/gallery_registry.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_tab_model.h"
#include "sales/view/bill_option_dialog.h"
#include "sales/view/bottom_error_box.h"
#include "sales/view/bottom_tags_container.h"
#include "sales/view/prescription_popup.h"
#include "sales/view/return_medicine_dialog.h"
#include "sales/view/tabs_section.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The demo bill: paid, with a prescription, something saved and all four bills.
std::shared_ptr<SalesTabModel> demoTab()
{
    // Built on the first call and then shared by the strips and the dialogs until the program
    // ends. A change made through one of them shows in the others, unlike a tab made anew for each
    // caller.
    static const std::shared_ptr<SalesTabModel> tab = [] {
        auto t = std::make_shared<SalesTabModel>();
        t->tabLabel = QStringLiteral("Asha Rao");
        // Equal to the UPI amount below, so the bill is paid in full. Changing one of them alone
        // would leave a difference.
        t->totalAmountNet = Money::fromDouble(563);
        t->totalDiscountValue = t->totalDiscountValueNet = Money::fromDouble(42.5);
        t->paymentModeAmounts = {{QStringLiteral("UPI"), 563}};
        t->isPrescriptionAttached = true;
        t->hasSalesBill = t->hasAuxBill = t->hasReturnBill = t->hasReturnAuxBill = true;
        return t;
    }();
    return tab;
}

// Makes a return row with three earlier batches to choose from: one with packs and loose units,
// one auxiliary sale with a single pack, and one with 5 loose units and no pack.
std::shared_ptr<SalesGridData> demoReturnRow()
{
    auto row = std::make_shared<SalesGridData>();
    row->selectedItem.medicineName = QStringLiteral("Dolo 650 Tablet 15's");
    row->selectedItem.sellLoose = true;
    const QList<std::tuple<QString, qint64, qint64, bool>> batches{
        {QStringLiteral("DL2291"), 3, 7, false}, {QStringLiteral("DL2310"), 1, 0, true}, {QStringLiteral("DL2402"), 0, 5, false}};
    for (const auto &[batchNo, packs, loose, aux] : batches) {
        ReturnMedicineModel entry;
        entry.returnableBulk = packs;
        entry.returnableLoose = loose;
        // Written through straight away, so this relies on a new ReturnMedicineModel already
        // having its pastBatch.
        entry.pastBatch->batchNo = batchNo;
        entry.pastBatch->batchInventory.isAuxSale = aux;
        row->returnMedicines.append(entry);
    }
    return row;
}

// Lays the strips out in a form, one row for each kind of widget.
QWidget *buildStrips()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // Gets no demo tab: it shows the tabs open in the running program, as its label says.
    form->addRow(QStringLiteral("TabsSection (open tabs now)"), new TabsSection(800, 1280));
    form->addRow(QStringLiteral("BottomErrorBox"),
                 new BottomErrorBox({QStringLiteral("Please select a customer."),
                                     QStringLiteral("Please upload prescription to complete bill."),
                                     QStringLiteral("Please enter the valid voucher and try again.")},
                                    800, 1280));
    auto *tags = new QWidget;
    auto *row = new QHBoxLayout(tags);
    // The tags come from the state of the demo tab, so its flags and amounts decide what is shown
    // here. The shared pointer returned by demoTab() is a temporary, but the static one inside it
    // keeps the tab alive.
    for (const BottomTagsContainer::Tag &tag : BottomTagsContainer::tagsFor(*demoTab()))
        row->addWidget(new BottomTagsContainer(800, 1280, tag));
    // This tag is built directly from an icon, a text and a colour, and does not depend on the
    // demo tab.
    row->addWidget(new BottomTagsContainer(800, 1280, AppIcons::Kind::Check, QStringLiteral("Credit"),
                                           QColor(BottomTagsContainer::kCreditColor), false));
    row->addStretch(1);
    form->addRow(QStringLiteral("BottomTagsContainer"), tags);
    return page;
}

// Takes the picture of each dialog while it is on the stack, so that just the labels remain on the
// page.
QWidget *buildDialogs()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // This dialog takes 800 before 1280, while the two below take 1280 before 800. Both are plain
    // numbers, so a swap would still compile.
    ReturnMedicineDialog returnDialog(800, 1280, demoReturnRow(), demoTab());
    column->addWidget(dialogPreview(returnDialog));
    auto *row = new QHBoxLayout;
    BillOptionDialog choice(1280, 800, demoTab());
    row->addWidget(dialogPreview(choice));
    PrescriptionPopup prescription(1280, 800);
    row->addWidget(dialogPreview(prescription));
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return page;
}

} // namespace

// The strips and the dialogs are registered apart and get a tab each.
static const bool regStrips = GalleryRegistry::add(QStringLiteral("Sales tab row and strips"), buildStrips);
static const bool regDialogs = GalleryRegistry::add(QStringLiteral("Sales return and bill dialogs"), buildDialogs);
