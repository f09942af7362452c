#pragma once

#include "sales/grid/sales_grid_cell_ref.h"
#include "sales/grid/small_sales_row_actions.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QTimer;
class QVBoxLayout;
class SalesGridNavigator;
class SalesSideViewController;
class SmallSalesModel;
class SmallSalesItemRowView;
class SmallSalesBatchRowView;
struct SalesGridData;
struct SalesInventoryItemData;
struct SalesItemSearchModel;
struct SalesMultipleBatchGridData;
struct SalesRowEditResult;

// The table of the compact-sales tab: one item row per sale, each followed by
// its batch rows while they are listed. Every row carries its own pay mode and
// is saved by itself; a saved row stays in the table, locked. The grid is a
// view of the tab's rows: a change updates the affected row's cells in place.
class SmallSalesGridSection : public QWidget, public SmallSalesRowActions {
    Q_OBJECT
public:
    using SearchTextChanged = std::function<void(const QString &text, int n)>;
    using SelectItem = std::function<QCoro::Task<void>(SalesItemSearchModel item, int n)>;
    // The negative-stock question of the sales dialogs: true when the clerk
    // allows the sale beyond stock (NegativeInventoryDialog). Unset, the sale
    // is not allowed.
    using NegativeInventoryQuestion = std::function<QCoro::Task<bool>(QWidget *context, double height, double width)>;
    static NegativeInventoryQuestion negativeInventoryDialog;

    static constexpr int kQuantityPauseMs = 1000;

    SmallSalesGridSection(std::shared_ptr<SmallSalesModel> smallSalesModel, double height, double width,
                          SearchTextChanged onSearchTextChanged, SelectItem onSelectItem, QWidget *parent = nullptr);
    ~SmallSalesGridSection() override;

    std::shared_ptr<SmallSalesModel> smallSalesModel() const override { return m_tab; }
    double screenHeight() const { return m_height; }
    double screenWidth() const override { return m_width; }
    QWidget *context() override;

    // "S.No." .. "Pay Mode" and the empty title of the row buttons; "Aux" first
    // when cross sales are allowed.
    static QStringList getSmallSalesItemHeaders(bool isCrossSalesAllowed);

    // --- Rows ---
    // Brings the table in step with the tab's rows: keeps the views of rows
    // still there, adds views for new rows, drops those of removed rows.
    void createRowsSalesInvoice();
    // The view of item row n (1-based); its editors come when first needed.
    SmallSalesItemRowView *createMainRow(std::shared_ptr<SalesGridData> row, int serialNumber);
    SmallSalesBatchRowView *createMultipleBatchRow(std::shared_ptr<SalesGridData> parentRow,
                                                   std::shared_ptr<SalesMultipleBatchGridData> batchRow, int n, int j,
                                                   QWidget *parent) override;
    // Updates one row's cells (and its listed batch rows) from the model.
    void refreshRow(const SalesGridData *row);
    SmallSalesItemRowView *rowView(const SalesGridData *row) const;
    // 1-based number of the row in the tab, 0 when it is no longer there.
    int serialNumberOf(const SalesGridData *row) const;

    // --- Row states and buttons ---
    // The row's save/edit button: unlocks a saved row, submits an open row,
    // sends the corrected pay mode of a row in pay-mode edit.
    QCoro::Task<void> onSaveButton(std::shared_ptr<SalesGridData> row) override;
    // Validates and sells row n (1-based).
    QCoro::Task<void> onSubmit(std::shared_ptr<SalesGridData> row, int n);
    // Sends the corrected pay mode; only a successful update locks the row,
    // a refused one stays in pay-mode edit with its stored mode.
    QCoro::Task<void> savePayModeCorrection(std::shared_ptr<SalesGridData> row);
    void choosePayMode(const std::shared_ptr<SalesGridData> &row, const QString &mode) override;
    void toggleAux(const std::shared_ptr<SalesGridData> &row, bool byKey) override;
    void deleteRow(const std::shared_ptr<SalesGridData> &row) override;
    void showAlternates(const std::shared_ptr<SalesGridData> &row) override;
    void toggleBatchRows(const std::shared_ptr<SalesGridData> &row) override;

    // --- Item cells ---
    void onItemTextChanged(const std::shared_ptr<SalesGridData> &row, const QString &text) override;
    void onItemChosen(const std::shared_ptr<SalesGridData> &row, const SalesItemSearchModel &item) override;
    // "+ Create New Sku": the create-SKU dialog with the typed name; the SKU
    // it made is chosen, a closed dialog changes nothing.
    QCoro::Task<void> onCreateNewSku(std::shared_ptr<SalesGridData> row) override;
    // The create-SKU dialog of the search box (replaced in tests).
    using CreateSkuDialog = std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget *context, QString name)>;
    static CreateSkuDialog createSkuDialog;
    void onPackEdited(const std::shared_ptr<SalesGridData> &row, const QString &text) override;
    void onExpiryEdited(const std::shared_ptr<SalesGridData> &row) override;
    void onMrpEdited(const std::shared_ptr<SalesGridData> &row) override;
    QCoro::Task<void> onDiscountEdited(std::shared_ptr<SalesGridData> row) override;
    void onSellRateEdited(const std::shared_ptr<SalesGridData> &row) override;
    void onGstEdited(const std::shared_ptr<SalesGridData> &row) override;

    // --- Quantity entry and batch choice ---
    // A quantity keystroke: restarts the pause. A pending change of another
    // row (or batch row) is handled at once first, so no edit is dropped.
    void onQuantityEdited(const std::shared_ptr<SalesGridData> &row,
                          const std::shared_ptr<SalesMultipleBatchGridData> &batchRow, bool packChange) override;
    // Handles the pending quantity change now (the pause is cut short).
    void runPendingQuantityChange();
    bool hasPendingQuantityChange() const;
    QTimer *quantityDebounceTimer() const { return m_quantityDebounceTimer; }
    QCoro::Task<void> onChangingQuantity(std::shared_ptr<SalesGridData> row);
    // The row's first batch row (made when missing) mirrors the row's cells.
    static void ensureManualSaleBatch(SalesGridData &row); // _ensureManualSaleBatch
    // Every change of the batch cell's text.
    void onBatchTyped(const std::shared_ptr<SalesGridData> &row, const QString &text) override;
    void onBatchChosen(const std::shared_ptr<SalesGridData> &row, const SalesInventoryItemData &batch) override;
    // Batch rows.
    void onExpandedBatchChosen(const std::shared_ptr<SalesGridData> &row,
                               const std::shared_ptr<SalesMultipleBatchGridData> &batchRow,
                               const SalesInventoryItemData &batch) override;
    QCoro::Task<void> onBatchRowDiscountEdited(std::shared_ptr<SalesGridData> row,
                                               std::shared_ptr<SalesMultipleBatchGridData> batchRow) override;
    void onBatchRowSellRateEdited(const std::shared_ptr<SalesGridData> &row,
                                  const std::shared_ptr<SalesMultipleBatchGridData> &batchRow) override;
    void onBatchRowFigureEdited(const std::shared_ptr<SalesGridData> &row) override;

    // --- Checks ---
    // The check lines of one item row and its batch rows (n 1-based); none
    // for a row without an item.
    static QStringList cellChecks(const SalesGridData &row, int n);
    // The grid's form check: every row's lines into the tab's error list.
    // Lines never mark a cell, so the form itself never fails.
    bool validateForm();

    // --- Keyboard ---
    SalesGridNavigator *navigator() const override { return m_navigator; }
    QList<SalesGridCellRef> buildVisibleCellRefs() const;
    // Scrolls the cell's row into view (and builds its editors when needed).
    void bindCell(const SalesGridCellRef &cell);
    // Makes the editors of the rows in view (and of rows without an item,
    // where the focus goes next); the others stay without.
    void buildVisibleRows();
    // The 1-based row whose focus node holds the focus, 0 when none.
    int focusedRowNumber() const;

Q_SIGNALS:
    // After a row's cells were updated from the model.
    void rowRefreshed(const SalesGridData *row);
    // After a submission of a row ended (whatever its outcome).
    void submissionFinished(const SalesGridData *row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recalculate();
    // What a row operation asks of the grid: its warning, the tab
    // recomputed, the row redrawn.
    void apply(const SalesRowEditResult &result, const SalesGridData *row);
    void autoDraft();
    void processQuantityChange(std::shared_ptr<SalesGridData> row, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                               bool packChange);
    void relayoutRows();

    std::shared_ptr<SmallSalesModel> m_tab;
    double m_height = 0;
    double m_width = 0;
    SearchTextChanged m_onSearchTextChanged;
    SelectItem m_onSelectItem;
    bool m_crossSales = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<const SalesGridData *, SmallSalesItemRowView *> m_rowViews;
    SalesGridNavigator *m_navigator = nullptr;
    QPointer<SalesSideViewController> m_salesSideViewCtrl;

    QTimer *m_quantityDebounceTimer = nullptr;
    struct PendingQuantity {
        std::weak_ptr<SalesGridData> row;
        std::weak_ptr<SalesMultipleBatchGridData> batchRow;
        bool isBatchRow = false;
        bool packChange = false;
    };
    std::optional<PendingQuantity> m_pendingQuantity;
};
