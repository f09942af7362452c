/*
 * Fills one panel with the day's history, a row's alternates, or its stock above its alternates.
 * Handlers do not swap the content themselves: they write to the shared tab or row and then call
 * buildView, which reads that state again and replaces the content only when its inputs differ
 * from the last build. Replacing an item by an alternate is the long path: the row is cleared, its
 * stock, picture and alternates are awaited in turn, and the panel is then rebuilt and the billing
 * screen told. The view can be destroyed during such a wait, so the tasks check a QPointer to it
 * before going on.
 */
#include "sales/view/sales_side_view.h"

#include "core/logging/logger.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "sales/controllers/common_sales_controller.h"
#include "sales/controllers/sales_side_view_controller.h"
#include "sales/model/busy_flag.h"
#include "sales/model/sales_grid_data.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_base.h"
#include "sales/model/sales_tab_model.h"
#include "sales/model/small_sales_model.h"
#include "sales/view/alternate_view.h"
#include "sales/view/inventory_view.h"
#include "sales/view/sales_history_view.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kDummyBatch = QStringLiteral("Dummy001");
// The placeholder batch as the negative-inventory adjustment leaves it; it
// is not stock to show.
constexpr qint64 kHiddenPlaceholderPacks = 100000;

// Reads only the first entry of the reply. Packs and loose units must both be zero: 0 packs with 5
// loose units still counts as stock, while an absent reply counts as none.
bool hasNoSellableStock(const std::optional<QJsonArray> &reply)
{
    if (!reply)
        return true;
    const QJsonObject first = reply->isEmpty() ? QJsonObject() : reply->first().toObject();
    return CommonSalesController::convertToDouble(first.value(QLatin1String("sellableInventory"))) == 0
           && CommonSalesController::convertToDouble(first.value(QLatin1String("sellableInventoryLoose"))) == 0;
}

} // namespace

SalesSideView::SalesSideView(std::shared_ptr<SalesGridData> row, std::shared_ptr<SalesTabBase> tab,
                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_row(std::move(row)), m_tab(std::move(tab)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("salesSideView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The compact grid asks through the shared controller for a rebuild.
    connect(SharedStates::get<SalesSideViewController>(), &ChangeNotifier::changed, this, &SalesSideView::buildView);
    // Comes last because buildView puts its content into m_layout.
    buildView();
}

SalesSideView::~SalesSideView() = default;

void SalesSideView::setRow(std::shared_ptr<SalesGridData> row)
{
    m_row = std::move(row);
    buildView();
}

// Works in three steps: describe the wanted content, return if the panel already shows exactly
// that, else retire the old content and make the new.
void SalesSideView::buildView()
{
    const QSizeF window = Responsive::windowSize(this);
    const double height = window.height();
    const double width = window.width();
    // Stays empty when the history is to be shown, which is also the case without a tab or a row.
    // An empty value never takes the early return below, so the history view is made anew on each
    // call.
    std::optional<BuiltFrom> from;
    if (m_tab && m_row && !m_tab->showCashMngmt) {
        // The row's contents are copied in beside its address, since rows are changed in place:
        // the same pointer can stand for a different item or different batches.
        from = BuiltFrom{m_tab->showAlternateOnly ? Shown::AlternatesOnly : Shown::StockAndAlternates,
                         m_row.get(),
                         m_row->skuID,
                         m_row->selectedItem,
                         m_row->allBatches,
                         m_row->alternativeMedicines,
                         AlternateView::inventoryIn24HoursSkus().contains(m_row->skuID),
                         window};
        if (m_content && m_builtFrom == from)
            return;
    }
    // For the history this stores an empty value, so returning to the same unchanged row
    // afterwards builds its panels again instead of matching the earlier build.
    m_builtFrom = from;
    // The old content may be the sender of the signal that got us here.
    if (m_content) {
        // A focus inside it stays with the panel rather than passing to the next widget of the screen.
        if (QWidget *focused = QApplication::focusWidget(); focused && m_content->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        // Deletion waits for the event loop, so the old content is hidden now and does not show
        // beside its successor until then.
        m_content->hide();
        m_content->deleteLater();
    }
    // These plain pointers lead into the content just retired and would dangle once it is deleted.
    // The builders below set only the ones they make, so null means that the panel is not shown.
    m_inventory = nullptr;
    m_alternates = nullptr;
    m_cashManagement = nullptr;
    setMaximumHeight(int(height * kMaxHeight));
    if (!from) {
        m_shown = Shown::CashManagement;
        m_content = cashManagementWidget(height, width);
    } else if (from->shown == Shown::AlternatesOnly) {
        m_shown = Shown::AlternatesOnly;
        m_content = onlyAlternateView(height, width);
    } else {
        m_shown = Shown::StockAndAlternates;
        m_content = inventoryAndAlternateView(height, width);
    }
    m_layout->addWidget(m_content);
    // At once, not after the layout's queued show: no frame goes blank.
    m_content->show();
}

std::shared_ptr<SalesGridData> SalesSideView::rowForSideView(const SalesTabBase &tab)
{
    if (tab.itemsList.isEmpty())
        return nullptr;
    // With three rows, index 5 gives row 2 and index -1 gives row 0. The empty tab has to be dealt
    // with first, as its upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    const qsizetype index = std::clamp<qsizetype>(SalesModel::session().sideViewRowIndex, 0, tab.itemsList.size() - 1);
    return tab.itemsList.at(index);
}

QList<SideViewInventoryModel> SalesSideView::stockLines(const SalesGridData &row)
{
    QList<SideViewInventoryModel> lines;
    lines.reserve(row.allBatches.size());
    for (const SalesInventoryItemData &batch : row.allBatches) {
        // Both conditions must hold: the placeholder batch with any other pack count is still
        // listed.
        if (batch.batchNo == kDummyBatch && batch.availableBulk == kHiddenPlaceholderPacks)
            continue;
        lines.append(SideViewInventoryModel{batch.batchNo, batch.expiry, batch.mrp, batch.effectivePurchaseRate,
                                            batch.availableBulk, batch.availableLoose, batch.isAuxSale});
    }
    return lines;
}

QWidget *SalesSideView::inventoryAndAlternateView(double height, double width)
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // The handler holds the row weakly, so an open panel does not by itself keep a removed row
    // alive.
    const std::weak_ptr<SalesGridData> weakRow = m_row;
    SideViewPoductModel header{m_row->selectedItem.skuImage, m_row->selectedItem.medicineName,
                               m_row->selectedItem.manufacturer, m_row->selectedItem.rackNo,
                               m_row->selectedItem.boxNo,     m_row->selectedItem.sellLoose,
                               [this, weakRow](bool sellLoose) {
                                   if (const auto row = weakRow.lock())
                                       row->selectedItem.sellLoose = sellLoose;
                                   // The choice is written to the row first because the rebuild
                                   // reads it from there. The rebuild may retire the very panel
                                   // that made this call, which works because its deletion is
                                   // deferred.
                                   buildView();
                                   if (m_onChanged)
                                       m_onChanged();
                               }};
    m_inventory = new InventoryView(height, width, std::move(header), stockLines(*m_row), [this] { onClickMinimize(); },
                                    kDummyBatch, column);
    m_inventory->setMinimumHeight(kPanelMinHeight);
    // A window 1000 high allows the stock panel 300. At 300 the share would be about 90, so the
    // minimum of 100 is used and the maximum never falls below the minimum.
    m_inventory->setMaximumHeight(qMax(kPanelMinHeight, int(height * kStockMaxHeight)));
    layout->addWidget(m_inventory);

    m_alternates = new AlternateView(
        height * kAlternatesMaxHeight, width, *m_row, false,
        [this](int index) { fireAndForget(replaceThenFocusBatch(index), QStringLiteral("replacing an item by its alternate")); },
        [this] { onClickMinimize(); }, column);
    m_alternates->setMinimumHeight(kPanelMinHeight);
    m_alternates->setMaximumHeight(qMax(kPanelMinHeight, int(height * kAlternatesMaxHeight)));
    connectAlternateKeys();
    layout->addWidget(m_alternates);
    // Takes the height left over, so the two panels stay together at the top.
    layout->addStretch();
    return column;
}

QWidget *SalesSideView::onlyAlternateView(double height, double width)
{
    m_alternates = new AlternateView(
        height, width, *m_row, true,
        [this](int index) {
            // Chosen by keys: they go on to the row's batch, as from the
            // panel under the stock, rather than stay in a panel rebuilt.
            const bool byKeys = m_alternates && m_alternates->focusedAlternate() >= 0;
            // The focus was looked up before the task starts, because the replacement rebuilds the
            // panel and resets m_alternates.
            fireAndForget(byKeys ? replaceThenFocusBatch(index) : replaceItemWithAlternate(index),
                          QStringLiteral("replacing an item by its alternate"));
        },
        [this] { onClickMinimize(); }, this);
    connectAlternateKeys();
    return m_alternates;
}

void SalesSideView::connectAlternateKeys()
{
    const std::weak_ptr<SalesGridData> weakRow = m_row;
    connect(m_alternates, &AlternateView::keysReturned, this, [weakRow] {
        if (const auto row = weakRow.lock())
            row->itemSearchTextFocus.requestFocus();
    });
}

bool SalesSideView::focusAlternates()
{
    return m_alternates && m_alternates->focusAlternate(0);
}

QWidget *SalesSideView::cashManagementWidget(double height, double width)
{
    // A cast to the type the tab does not have gives null, so the history view can tell from the
    // filled member which kind of tab it stands beside.
    SalesTab tab{std::dynamic_pointer_cast<SalesTabModel>(m_tab), std::dynamic_pointer_cast<SmallSalesModel>(m_tab)};
    m_cashManagement = new SalesHistoryView(height, width, std::move(tab), this);
    return m_cashManagement;
}

void SalesSideView::onClickMinimize()
{
    // The flag must be set before buildView, which then leaves its description empty and so
    // chooses the history.
    if (m_tab)
        m_tab->showCashMngmt = true;
    buildView();
}

QCoro::Task<void> SalesSideView::replaceThenFocusBatch(int index)
{
    const QPointer<SalesSideView> self(this);
    // The row is remembered before the wait: if setRow changes the panel's row meanwhile, the
    // focus still goes to the row whose item was replaced.
    const std::weak_ptr<SalesGridData> row = m_row;
    co_await replaceItemWithAlternate(index);
    if (!self)
        co_return;
    if (const auto target = row.lock())
        target->batchSearchTextFocus.requestFocus();
}

QCoro::Task<void> SalesSideView::replaceItemWithAlternate(int index)
{
    const QPointer<SalesSideView> self(this);
    std::shared_ptr<SalesGridData> row = m_row;
    std::shared_ptr<SalesTabBase> tab = m_tab;
    if (!row || !tab)
        co_return;
    // Checked before the busy flag is raised and the row cleared, so a bad index leaves the bill
    // as it was.
    if (index < 0 || index >= row->alternativeMedicines.size()) {
        Logger::writeLog(QStringLiteral("SALES      |  no alternate ") + QString::number(index)
                         + QStringLiteral(" to replace the item of the row with"));
        co_return;
    }
    // Cleared on every way out, also when this view goes meanwhile.
    BusyFlag busy(tab, &SalesTabBase::isLoading);
    buildView();
    // A copy, taken before the row is cleared, so the fields read below do not depend on what the
    // clearing leaves.
    const AlternativeMedicineData alternate = row->alternativeMedicines.at(index);
    row->clearDataExceptAlternativeMedicines();
    SalesItemSearchModel suggestion;
    suggestion.medicineName = alternate.medicineName;
    suggestion.skuID = alternate.skuID;
    suggestion.salt = alternate.saltComposition;
    suggestion.manufacturer = alternate.marketedBy;
    suggestion.gst = alternate.gst;

    // Across the requests only the view's own lifetime is held, not the bill.
    const std::weak_ptr<SalesGridData> weakRow = row;
    const std::weak_ptr<SalesTabBase> weakTab = tab;
    // A request that fails on the way counts as no stock: the tab must not
    // stay busy behind its spinner.
    SalesItemSelection selection;
    try {
        // The row is moved into the call, so from here on it is reached only through weakRow.
        selection = co_await CommonSalesController::onSelectItemController(std::move(row), suggestion, this);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("SALES      |  error found on replacing with an alternate : ")
                         + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    tab = weakTab.lock();
    if (tab) {
        // Both flags have to be down for the final buildView to choose the stock with the
        // alternates below it.
        tab->showAlternateOnly = false;
        tab->showCashMngmt = false;
    }
    // Only a warning: the picture and the alternates are loaded all the same, and the setting
    // changes just the wording.
    if (hasNoSellableStock(selection.inventoryReply))
        showWarningFlashBar(this, StoreSettings::allowNegativeInventory
                                      ? QStringLiteral("No sellable inventory found, still you can proceed with negative inventory.")
                                      : QStringLiteral("No Sellable Inventory"));
    tab.reset();

    // The picture goes to the row that asked for it.
    co_await CommonSalesController::loadSkuImageOfRow(weakRow.lock(), this);
    if (!self)
        co_return;
    // A failure here is logged and the steps below still run, so the new item's stock is shown
    // even if its alternates could not be loaded.
    try {
        co_await CommonSalesController::getAlternateOnSelectItem(weakRow.lock(), selection.inventoryReply, this);
    } catch (const std::exception &error) {
        Logger::writeLog(QStringLiteral("SALES      |  error found on loading the alternates : ")
                         + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Released before the rebuild and the callback, so that neither still finds the tab marked as
    // loading.
    busy.release();
    buildView();
    if (m_onChanged)
        m_onChanged();
}
