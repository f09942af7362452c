// The main bill grid over a demo bill: three items, one of them spread over
// two batches and listed, a return row and an empty row for the next item.
// Everything works from the keyboard; suggestions are offered from a small
// demo list, and Submit stays off the network (no customer is chosen).
#include "gallery/gallery_registry.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/common_sales_provider.h"
#include "sales/controllers/main_sales_controllers.h"
#include "sales/grid/sales_grid_section.h"
#include "sales/grid/sales_tab_provider_wrapper.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/sales_tab_provider.h"

#include <QVBoxLayout>

namespace {

// The expiry is stored as two texts of the same date: 30 June 2027 becomes "Jun-27" and
// "30/06/2027". All packs count as both available and sellable.
SalesInventoryItemData demoBatch(const QString &batchNo, qint64 packs, const QDate &expiry)
{
    SalesInventoryItemData b;
    b.inventoryID = QStringLiteral("INV-") + batchNo;
    b.batchNo = batchNo;
    b.expiry = expiry.toString(QStringLiteral("MMM-yy"));
    b.originalExpiryDate = expiry.toString(QStringLiteral("dd/MM/yyyy"));
    b.sellableBulk = b.availableBulk = packs;
    b.mrp = 120.0;
    b.regularBulkPrice = 110.0;
    b.effectivePurchaseRate = 80.0;
    return b;
}

// Builds one filled row. The item's details are written both to the row and to its selectedItem,
// and the chained assignments keep the two the same.
std::shared_ptr<SalesGridData> demoRow(const QString &skuID, const QString &name, const QString &bulk,
                                       QList<SalesInventoryItemData> batches)
{
    auto row = std::make_shared<SalesGridData>();
    row->skuID = row->selectedItem.skuID = skuID;
    row->itemName = row->selectedItem.medicineName = name;
    row->pack = row->packController = row->selectedItem.pack = QStringLiteral("10 Tablets");
    row->gst = row->selectedItem.gst = QStringLiteral("5");
    row->selectedItem.sellLoose = true;
    row->sellableBatches = batches;
    row->quantityBulk = bulk;
    // Has to follow the batches and the quantity, as it shares the quantity out over the batches.
    // For SKU-2, 5 packs are more than the 3 in AZ1102, so the second batch is needed too.
    CommonSalesController::batchingLogicController(*row);
    return row;
}

// Holds the objects that the grid gets as plain pointers. As a child of the page it is deleted
// with it, so they need no other owner.
struct DemoBill : QObject {
    CommonSalesProvider common;
    MainSalesControllers controllers;
};

// Fills the tab, works out its totals, prepares the search callback and then makes the grid over
// all of it.
QWidget *buildSalesGrid()
{
    auto *page = new QWidget;
    auto *demo = new DemoBill;
    demo->setParent(page);
    auto tab = std::make_shared<SalesTabModel>();
    tab->itemsList = {
        demoRow(QStringLiteral("SKU-1"), QStringLiteral("Parsanvo 500 10 Tablets"), QStringLiteral("2"),
                {demoBatch(QStringLiteral("PV2401"), 10, QDate(2027, 6, 30))}),
        demoRow(QStringLiteral("SKU-2"), QStringLiteral("Azivance 500 3 Tablets"), QStringLiteral("5"),
                {demoBatch(QStringLiteral("AZ1102"), 3, QDate(2027, 2, 28)),
                 demoBatch(QStringLiteral("AZ1188"), 8, QDate(2028, 1, 31))}),
        std::make_shared<SalesGridData>(),
    };
    // The rows are addressed by position: index 1 is the item with two batches and index 2 the
    // blank row that becomes the return. Reordering the list above means changing these numbers.
    tab->itemsList.at(1)->hasMultipleBatches = true;
    tab->itemsList.at(2)->isReturnRow = true;
    tab->itemsList.append(std::make_shared<SalesGridData>());
    // Runs after the last row is added, so that the totals cover the whole bill.
    CommonSalesController::completeCalculationController(*tab);

    SalesGridSection::Config config;
    config.height = 700;
    config.width = 1200;
    // The search callback watches the tab without keeping it alive. The connection at the end of
    // this function holds the strong reference.
    std::weak_ptr<SalesTabModel> weakTab = tab;
    // The callback is needed before the grid exists, but it has to reach the grid's provider. Both
    // share this holder, which is empty until the grid has been made.
    auto provider = std::make_shared<QPointer<SalesTabProvider>>();
    // The demo answers at once; the grid offers the answer when told the tab changed.
    config.onSearchTextChanged = [weakTab, provider](const QString &text, int) {
        const auto t = weakTab.lock();
        if (!t)
            return;
        // Cleared on each change, so a text that is too short also removes the earlier
        // suggestions.
        t->itemsSearchList.clear();
        for (const char *name : {"Cetrizon 10 10 Tablets", "Pantosec 40 15 Tablets", "Koflin DX Syrup 100 ml"}) {
            const QString medicine = QString::fromLatin1(name);
            // Two letters offer nothing, "cet" offers just Cetrizon, and "tab" offers both tablet
            // items but not the syrup.
            if (text.size() >= 3 && medicine.contains(text, Qt::CaseInsensitive)) {
                SalesItemSearchModel suggestion;
                suggestion.medicineName = medicine;
                // The first four letters make the id, so Cetrizon becomes SKU-CETR.
                suggestion.skuID = QStringLiteral("SKU-") + medicine.left(4).toUpper();
                suggestion.totalQuantity = 12;
                t->itemsSearchList.append(suggestion);
            }
        }
        // Skips the notice while the holder is still empty or once the provider has been deleted.
        if (*provider)
            (*provider)->notifyListeners();
    };
    // The config is passed here, so its size and callback have to be set before this call.
    auto *wrapper = SalesTabProviderWrapper::mainGrid(tab, &demo->common, &demo->controllers, config, page);
    *provider = wrapper->provider();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(wrapper);
    // The tab lives as long as the page.
    QObject::connect(page, &QObject::destroyed, [tab] { tab->formKey = nullptr; });
    return page;
}

const bool registered = GalleryRegistry::add(QStringLiteral("Sales bill grid"), buildSalesGrid);

} // namespace
