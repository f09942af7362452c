/*
 * Builds a gallery page with the compact sales grid over four rows in different states. Helper
 * functions make a row and its batch with matching amounts, and the builder then changes single
 * fields to get a saved row, a row spread over two batches, a row still open and a blank one. The
 * rows are held by shared pointers in the tab model, which is complete before the grid is
 * constructed on it.
 */
#include "gallery/gallery_registry.h"
#include "sales/grid/small_sales_grid_section.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/small_sales_model.h"

#include <QVBoxLayout>
#include <memory>

namespace {

std::shared_ptr<SalesMultipleBatchGridData> demoBatch(const QString &batchNo, const QString &packs, const QString &rate,
                                                      double amount)
{
    auto batch = std::make_shared<SalesMultipleBatchGridData>();
    batch->batchNo = batchNo;
    batch->expiry = QStringLiteral("May-28");
    batch->quantityBulk = packs;
    batch->quantityLoose = QStringLiteral("0");
    batch->mrp = QStringLiteral("32.50");
    batch->discount = QStringLiteral("10");
    batch->sellRate = rate;
    batch->gst = QStringLiteral("5");
    batch->amount = Money::fromDouble(amount);
    return batch;
}

std::shared_ptr<SalesGridData> demoRow(const QString &name, const QString &payMode)
{
    auto row = std::make_shared<SalesGridData>();
    // The ID comes from the first four letters, so "Dolo 650mg Tablet" gives SKU-DOLO. Names that
    // start alike would share an ID. The row and its selected item are given the same value.
    row->skuID = row->selectedItem.skuID = QStringLiteral("SKU-") + name.left(4).toUpper();
    row->itemName = row->selectedItem.medicineName = name;
    row->pack = row->packController = QStringLiteral("Strip of 15 tablets");
    row->batchNo = QStringLiteral("MH20001");
    row->expiry = QStringLiteral("May-28");
    row->quantityBulk = QStringLiteral("2");
    row->mrp = QStringLiteral("32.50");
    row->discount = QStringLiteral("10");
    row->sellRate = QStringLiteral("29.25");
    row->gst = QStringLiteral("5");
    // The figures agree: 32.50 less 10% is 29.25, and two packs make 58.50.
    row->rowAmount = Money::fromDouble(58.50);
    row->paymentMode = payMode;
    // The batch copies the row's own fields, so this has to follow the assignments above. A caller
    // that changes quantity or amount later must change the batches too.
    row->multipleBatches.append(demoBatch(row->batchNo, row->quantityBulk, row->sellRate, row->rowAmount.toDouble()));
    return row;
}

QWidget *buildSmallSalesGrid()
{
    auto tab = std::make_shared<SmallSalesModel>();
    auto saved = demoRow(QStringLiteral("Dolo 650mg Tablet"), QStringLiteral("UPI"));
    saved->isPastRow = saved->isRowSubmitted = true;
    saved->rowDraftID = QStringLiteral("BRI26MG0042");
    auto spread = demoRow(QStringLiteral("Azithral 500 Tablet"), QStringLiteral("Cash"));
    // These fields differ from batch to batch, so the row shows a star for them.
    spread->batchNo = spread->expiry = spread->mrp = spread->discount = QStringLiteral("*");
    spread->quantityBulk = QStringLiteral("5");
    spread->rowAmount = Money::fromDouble(146.25);
    // Assigning the list drops the single batch demoRow() added. The two new ones add up to the
    // row: 3 + 2 = 5 packs and 87.75 + 58.50 = 146.25.
    spread->multipleBatches = {demoBatch(QStringLiteral("AZ2201"), QStringLiteral("3"), QStringLiteral("29.25"), 87.75),
                               demoBatch(QStringLiteral("AZ2305"), QStringLiteral("2"), QStringLiteral("29.25"), 58.50)};
    spread->hasMultipleBatches = true;
    auto open = demoRow(QStringLiteral("Pantocid 40 Tablet"), QString());
    open->isDuplicateSku = false;
    tab->itemsList = {saved, spread, open, std::make_shared<SalesGridData>()};

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *grid = new SmallSalesGridSection(tab, 700, 1200, {}, {}, page);
    column->addWidget(grid);
    column->addStretch(1);
    return page;
}

} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Compact sales grid"), buildSmallSalesGrid);
