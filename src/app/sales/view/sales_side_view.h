#pragma once

#include "core/models/side_view_inventory_model.h"
#include "core/models/side_view_poduct_model.h"
#include "sales/model/alternative_medicine_data.h"
#include "sales/model/sales_inventory_item_data.h"
#include "sales/model/sales_item_search_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AlternateView;
class InventoryView;
class QVBoxLayout;
class SalesHistoryView;
class SalesTabBase;
struct SalesGridData;

// The side panel of both billing screens. For one bill tab and one of its
// rows it shows the day's sales history (cash management), the row's
// alternates alone, or the row's stock above its alternates, as the tab's
// showCashMngmt and showAlternateOnly say. The flags and data are the tab's
// and the row's; the view keeps only its handlers.
class SalesSideView : public QWidget {
    Q_OBJECT
public:
    enum class Shown { CashManagement, AlternatesOnly, StockAndAlternates };

    static constexpr double kMaxHeight = 0.95;
    static constexpr double kStockMaxHeight = 0.3;
    static constexpr double kAlternatesMaxHeight = 0.63;
    static constexpr int kPanelMinHeight = 100;

    // tab is a bill tab or the compact-sales tab; onChanged makes the billing
    // screen rebuild.
    SalesSideView(std::shared_ptr<SalesGridData> row, std::shared_ptr<SalesTabBase> tab, std::function<void()> onChanged,
                  QWidget *parent = nullptr);
    ~SalesSideView() override;

    // The billing screen's rebuild hands over the row at sideViewRowIndex.
    void setRow(std::shared_ptr<SalesGridData> row);
    std::shared_ptr<SalesGridData> row() const { return m_row; }
    // Shows the view that the tab's flags choose, made anew from the row.
    void buildView();

    QWidget *inventoryAndAlternateView(double height, double width);
    QWidget *onlyAlternateView(double height, double width);
    QWidget *cashManagementWidget(double height, double width);

    // Puts alternate number index of the row into the row in place of its
    // item: its stock, its picture and its own alternates are loaded, and the
    // view then shows its stock and alternates.
    QCoro::Task<void> replaceItemWithAlternate(int index);
    // Back to cash management.
    void onClickMinimize();
    // Gives the keys to the first alternate the panel shows (after a salt is
    // chosen in the item search, its medicines are chosen by keys there);
    // false when it shows none.
    bool focusAlternates();

    Shown shown() const { return m_shown; }
    InventoryView *inventoryView() const { return m_inventory; }
    AlternateView *alternateView() const { return m_alternates; }
    SalesHistoryView *cashManagementView() const { return m_cashManagement; }

    // The row of the tab that the side view shows: the one at
    // sideViewRowIndex, taken within the tab's rows (beyond the last, the
    // last; below the first, the first); null for a tab without rows.
    static std::shared_ptr<SalesGridData> rowForSideView(const SalesTabBase &tab);
    // The stock panel's lines of a row: every loaded batch in its order, but
    // the placeholder batch standing at exactly 100000 packs.
    static QList<SideViewInventoryModel> stockLines(const SalesGridData &row);

private:
    QCoro::Task<void> replaceThenFocusBatch(int index);
    // Escape in the alternates: the keys go back to the row's item cell.
    void connectAlternateKeys();

    std::shared_ptr<SalesGridData> m_row;
    std::shared_ptr<SalesTabBase> m_tab;
    std::function<void()> m_onChanged;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    Shown m_shown = Shown::CashManagement;
    InventoryView *m_inventory = nullptr;
    AlternateView *m_alternates = nullptr;
    SalesHistoryView *m_cashManagement = nullptr;

    // What the stock and alternates panels were built from: a rebuild with
    // the same inputs is skipped (fifty alternate tiles are costly to make,
    // and the screen rebuilds on every search answer).
    struct BuiltFrom {
        Shown shown = Shown::CashManagement;
        const SalesGridData *row = nullptr;
        QString skuID;
        SalesItemSearchModel selectedItem;
        QList<SalesInventoryItemData> allBatches;
        QList<AlternativeMedicineData> alternatives;
        bool inventoryIn24Hours = false;
        QSizeF window;
        bool operator==(const BuiltFrom &other) const = default;
    };
    std::optional<BuiltFrom> m_builtFrom;
};
