#pragma once

#include "sales/model/sales_tab_list.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SalesTabBase;
class SalesTabModel;
class SmallSalesModel;
struct SalesGridData;
struct SalesItemSearchModel;
struct SalesMultipleBatchGridData;

// The grid a row edit comes from. The two grids share their row rules; where
// a grid has a rule of its own the operation asks which grid it serves.
enum class SalesGridKind { Main, Compact };

// What the grid must do after a row operation: ask, show, recompute, redraw.
struct SalesRowEditResult {
    enum class Question { None, LossAlert, NegativeInventory };
    // Asked before the edit is complete; the grid finishes it with the answer.
    Question question = Question::None;
    QString title;
    QString message;
    // Shown as a warning flash bar.
    QString warning;
    // The row's tab is recomputed.
    bool recalculate = false;
    // The row is drawn again from the model.
    bool refresh = false;
    // The main grid's past-expiry check of the row's expiry is due.
    bool checkExpiry = false;

    bool asks() const { return question != Question::None; }
};

// A row (and maybe one of its batch rows) with the tab it stands in, held
// weakly across a question to the clerk: once the row has left its tab, the
// batch row its row, or the tab was closed, the answer writes nothing.
class HeldSalesRow {
public:
    struct Now {
        std::shared_ptr<SalesGridData> row;
        std::shared_ptr<SalesMultipleBatchGridData> batchRow;
        SalesTab tab;
        SalesTabBase &base() const { return *tab.base(); }
    };

    HeldSalesRow(const std::shared_ptr<SalesGridData> &row, const SalesTab &tab,
                 const std::shared_ptr<SalesMultipleBatchGridData> &batchRow = nullptr);

    // Row, batch row and tab while they still belong together and the tab is
    // open in the session; nothing otherwise.
    std::optional<Now> lock() const;

private:
    std::weak_ptr<SalesGridData> m_row;
    std::weak_ptr<SalesMultipleBatchGridData> m_batchRow;
    bool m_holdsBatchRow = false;
    std::weak_ptr<SalesTabModel> m_sales;
    std::weak_ptr<SmallSalesModel> m_small;
};

// The edit rules of a bill row, for both grids. Each operation writes the
// row (and its tab) and returns what the grid must ask or show; the grids do
// the asking, the focus and the drawing.
namespace SalesRowOperations {

// The Loss Alert texts each grid asks with.
QString lossAlertTitle();
QString lossAlertMessage(SalesGridKind grid);
// The text of the warning shown when the stock is short and selling beyond it is off.
QString beyondStockOffWarning();

// The row's first batch row (made when missing) mirrors the row's cells.
// The main grid leaves an existing batch row's stock record alone; the
// compact grid prices the hand-typed batch at its MRP.
void ensureManualSaleBatch(SalesGridKind grid, SalesGridData &row);
// A manual row rewrites its batch row, a systematic one copies into its
// first batch row.
void syncBatchRows(SalesGridKind grid, SalesGridData &row);

// An item was chosen in row n (1-based): the search list is emptied; in the
// main grid the row takes the SKU and other rows holding it are named.
SalesRowEditResult chooseItem(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab,
                              const SalesItemSearchModel &item, int n);
SalesRowEditResult editPack(SalesGridData &row, const QString &text);
SalesRowEditResult editExpiry(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text);
SalesRowEditResult editMrp(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text);
// Asks the Loss Alert when the discount sells below cost; otherwise the edit
// is complete.
SalesRowEditResult editDiscount(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text);
// The rest of a discount edit, with the clerk's answer (true: keep it).
SalesRowEditResult finishDiscount(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, bool keep);
SalesRowEditResult editSellRate(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text);
SalesRowEditResult editGst(SalesGridKind grid, SalesGridData &row, SalesTabBase &tab, const QString &text);

// A batch row's discount: the Loss Alert against that batch's own cost.
SalesRowEditResult editBatchRowDiscount(SalesGridKind grid, SalesGridData &row, SalesMultipleBatchGridData &batchRow,
                                        SalesTabBase &tab, const QString &text);
SalesRowEditResult finishBatchRowDiscount(SalesMultipleBatchGridData &batchRow, bool keep);

// A discount typed in an item row, or in one of its batch rows (batchRow set).
struct DiscountEdit {
    SalesGridKind grid = SalesGridKind::Main;
    std::shared_ptr<SalesGridData> row;
    std::shared_ptr<SalesMultipleBatchGridData> batchRow;
    SalesTab tab;
    QString text;
};
// What the discount edit left for the grid, with the row and tab it wrote.
struct SettledDiscount {
    SalesRowEditResult result;
    HeldSalesRow::Now now;
};
// The grid's Loss Alert (title, message): true to keep the discount.
using AskLossAlert = std::function<QCoro::Task<bool>(QString title, QString message)>;

// Writes the discount; when it sells below cost, asks the Loss Alert and
// finishes the edit with the answer. Across the question row, batch row and
// tab are held only weakly: once they parted (row deleted, batch rows made
// anew, tab closed) nothing is written and nothing is returned.
QCoro::Task<std::optional<SettledDiscount>> editDiscountAcrossLossAlert(DiscountEdit edit, AskLossAlert ask);

// After the allocation left `shortfall` loose units unplaced: nothing, the
// warning that selling beyond stock is off, or the negative-stock question.
SalesRowEditResult afterAllocation(const SalesGridData &row, qint64 shortfall);
// The clerk allowed the row beyond stock: the placeholder batch is offered.
// The grid allocates again.
void allowBeyondStock(SalesGridData &row);

} // namespace SalesRowOperations
