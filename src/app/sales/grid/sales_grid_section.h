#pragma once

#include "sales/view/bottom_tags_container.h"

#include "sales/grid/sales_grid_cell_checks.h"
#include "sales/grid/sales_grid_navigator.h"
#include "sales/model/sales_item_search_model.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CommonSalesProvider;
class HighlightedButton;
class MainSalesControllers;
class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class PitchRowsLayout;
class SalesBatchRow;
class SalesItemRow;
class SalesTabModel;
class SalesTabProvider;
struct SalesGridData;
struct SalesInventoryItemData;
struct SalesMultipleBatchGridData;
struct SalesRowEditResult;

// The billing table of one bill tab: header, item rows with their listed
// batch rows, the error strip and the bottom bar with the tags, the total,
// "Payment Details" and "Submit". The rows' data lives in the tab; the
// section is a view that updates the affected cells in place.
class SalesGridSection : public QWidget {
    Q_OBJECT
public:
    struct Config {
        double height = 800;
        double width = 1280;
        // An item cell's text changed (text, 1-based row number).
        std::function<void(const QString &, int)> onSearchTextChanged;
        // An item was chosen in a row (suggestion, 1-based row number).
        std::function<QCoro::Task<void>(SalesItemSearchModel, int)> onSelectItem;
        std::function<void()> onRefresh;
        // The tab's messages under the rows; off where the screen lists them
        // itself below the grid, so they stand there once.
        bool showsErrors = true;
    };

    // The dialogs and pages the section opens; tests put their own in place.
    struct Seams {
        // The payment dialog for the tab (PaymentDetailsDialog); done once it is closed.
        std::function<QCoro::Task<void>(std::shared_ptr<SalesTabModel>, bool isReturn, QWidget *context)>
            openPaymentDialog;
        // The stock question (NegativeInventoryDialog): true to sell beyond stock.
        std::function<QCoro::Task<bool>(QWidget *context)> askNegativeInventory;
        // A confirmation (title, message): true to proceed. Default: WarningDialog.
        std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message)> confirm;
        // The create-SKU dialog with the row's text: the created SKU, or nothing.
        std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget *context, QString initialName)> createSku;
        // Asks the window to close its top page; the callback says whether one closed.
        std::function<void(std::function<void(bool)>)> closeTopPage;
        // The prescription file as Base64 text, or nothing when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget *context)> browsePrescription;
        // Flash bar (default: the application's warning flash bar).
        std::function<void(QWidget *context, const QString &text)> warn;
    };

    SalesGridSection(SalesTabProvider *tabProvider, CommonSalesProvider *commonSalesProvider,
                     MainSalesControllers *mainSalesControllers, Config config, QWidget *parent = nullptr);
    ~SalesGridSection() override;

    Seams &seams() { return m_seams; }
    SalesGridNavigator *navigator() const { return m_navigator; }
    SalesTabProvider *tabProvider() const;
    std::shared_ptr<SalesTabModel> tab() const;

    // The row's cells, or none while the row is out of view (rows out of
    // view have no editors; ensureItemRow makes them and scrolls there).
    SalesItemRow *itemRowWidget(int rowIndex) const;
    SalesBatchRow *batchRowWidget(int rowIndex, int batchIndex) const;
    SalesItemRow *ensureItemRow(int rowIndex);
    int realizedRowCount() const { return int(m_itemRows.size() + m_batchRows.size()); }
    int tableRowCount() const;
    HighlightedButton *submitButton() const { return m_submit; }
    HighlightedButton *paymentDetailsButton() const { return m_paymentDetails; }
    QLabel *totalLabel() const { return m_total; }
    QStringList tagTexts() const;
    // The messages shown under the grid (empty while the strip is hidden).
    QStringList shownErrors() const;
    bool isSubmitEnabled() const;
    bool isPaymentDetailsEnabled() const;
    QToolButton *clipButton() const { return m_clip; }

    // Brings rows and bar up to date with the tab now.
    void refreshNow();
    // The table rows of the tab in display order: rows kept, made (when in
    // view) or released against the tab's rows; rows out of view hold a
    // placeholder of their height.
    void createRowsSalesInvoice();
    // The cells of one item row (rowNumber 1-based) and of one batch row.
    SalesItemRow *createMainRow(std::shared_ptr<SalesGridData> row, int rowNumber);
    SalesBatchRow *createMultipleBatchRow(std::shared_ptr<SalesMultipleBatchGridData> batchRow, int rowNumber,
                                          int batchIndex);
    // "Payment Details": in the joined bar, or stand-alone with all corners
    // rounded for a past sale.
    HighlightedButton *createPaymentDetailsButton(bool inBar, bool isPastSales = false);
    // The form check bound into the tab: every cell check; true when all pass.
    bool validateForm();

    // Navigation of the grid (the navigator's operations, for the screen).
    QList<SalesGridCellRef> buildVisibleCellRefs() const;
    void restoreLastFocus();

    // Debounced handlers, run at once by a handler for another row.
    void scheduleRecalculation();
    void scheduleQuantityHandling(const void *key, std::function<void()> handler);
    void scheduleExpiryCheck(const void *key, std::function<void()> handler);
    bool isQuantityPending() const;
    bool isExpiryCheckPending() const;
    bool isRecalculationPending() const;
    // Runs at once what the pauses above still hold back.
    void settlePendingEdits();

    // Actions of the bar.
    // After the payment dialog: a bill paid in full sells with the next Enter.
    void focusSubmitWhenPaid();
    QCoro::Task<void> openPaymentDetails();
    QCoro::Task<void> submit();
    QCoro::Task<void> attachPrescription();
    void clearAllRows();

    // Row handlers (public for the screen's shortcuts and the tests).
    QCoro::Task<void> onChangingQuantity(std::shared_ptr<SalesGridData> row);
    void ensureManualSaleBatch(SalesGridData &row);
    QCoro::Task<void> validateExpiryDate(std::weak_ptr<SalesGridData> row,
                                         std::weak_ptr<SalesMultipleBatchGridData> batchRow);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void connectRowSignals(SalesItemRow *rowWidget);
    void connectBatchRowSignals(SalesBatchRow *rowWidget);
    void refreshRow(const SalesGridData *row);
    void refreshBar();
    // Marks the cells the last form check failed, while it still fails and
    // the tab still holds messages.
    void applyMarks();
    void requestRefresh();
    void releaseWidget(QWidget *widget, const QList<QWidget *> &editors);
    void realizeVisible();
    QWidget *realize(int slot);
    int rowPitch() const;
    void bindCell(const SalesGridCellRef &cell);
    void leaveUpward(const SalesGridCellRef &from);
    void notify();
    void recalculate();
    void runPendingQuantity();
    void runPendingExpiry();
    int rowNumberOf(const SalesGridData *row) const;
    void warn(const QString &text);
    QCoro::Task<bool> confirm(QString title, QString message);
    QList<SalesItemSearchModel> itemSuggestions() const;

    // What a row operation asks of the grid: its warning, the row's tab
    // recomputed, the rows redrawn.
    void apply(const SalesRowEditResult &result, SalesTabModel &rowTab);

    // Item row edits.
    void onItemTextEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    QCoro::Task<void> onItemChosen(std::weak_ptr<SalesGridData> row, SalesItemSearchModel suggestion);
    QCoro::Task<void> onCreateNewSku(std::weak_ptr<SalesGridData> row);
    void onPackEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    void onExpiryEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    void onMrpEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    QCoro::Task<void> onDiscountEdited(std::weak_ptr<SalesGridData> row, QString text);
    void onSellRateEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    void onGstEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    void onQuantityEdited(std::weak_ptr<SalesGridData> row, bool bulk, const QString &text);
    void onBatchTextEdited(std::weak_ptr<SalesGridData> row, const QString &text);
    void onBatchChosen(std::weak_ptr<SalesGridData> row, const SalesInventoryItemData &batch);
    void onReturnPressed(std::weak_ptr<SalesGridData> row);
    void onDeletePressed(std::weak_ptr<SalesGridData> row);
    void onAlternatePressed(std::weak_ptr<SalesGridData> row);
    void onExpandPressed(std::weak_ptr<SalesGridData> row);

    // Batch row edits.
    void onBatchRowChosen(std::weak_ptr<SalesGridData> row, std::weak_ptr<SalesMultipleBatchGridData> batchRow,
                          const SalesInventoryItemData &batch);
    void onBatchRowExpiryEdited(std::weak_ptr<SalesGridData> row, std::weak_ptr<SalesMultipleBatchGridData> batchRow,
                                const QString &text);
    void onBatchRowQuantityEdited(std::weak_ptr<SalesGridData> row,
                                  std::weak_ptr<SalesMultipleBatchGridData> batchRow, bool bulk, const QString &text);
    void handleBatchRowQuantity(std::weak_ptr<SalesGridData> row, std::weak_ptr<SalesMultipleBatchGridData> batchRow,
                                bool bulk, QString batchNo);
    QCoro::Task<void> onBatchRowDiscountEdited(std::weak_ptr<SalesGridData> row,
                                               std::weak_ptr<SalesMultipleBatchGridData> batchRow, QString text);
    void onBatchRowSellRateEdited(std::weak_ptr<SalesMultipleBatchGridData> batchRow, const QString &text);
    void onBatchRowMrpEdited(std::weak_ptr<SalesMultipleBatchGridData> batchRow, const QString &text);

    QPointer<SalesTabProvider> m_tabProvider;
    QPointer<CommonSalesProvider> m_commonSalesProvider;
    QPointer<MainSalesControllers> m_mainSalesControllers;
    Config m_config;
    Seams m_seams;

    SalesGridNavigator *m_navigator = nullptr;
    QWidget *m_gridFocusNode = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    PitchRowsLayout *m_rowsLayout = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_errors = nullptr; // holds the error box while there are messages
    QStringList m_shownErrors;
    // A cell the last form check failed: its row or batch row object and the cell.
    struct CellMark {
        const void *key = nullptr;
        SalesGridCellChecks::Cell cell = SalesGridCellChecks::Cell::Expiry;
        bool operator==(const CellMark &other) const { return key == other.key && cell == other.cell; }
        friend size_t qHash(const CellMark &mark, size_t seed = 0)
        {
            return qHashMulti(seed, mark.key, int(mark.cell));
        }
    };
    QSet<CellMark> m_marks;
    bool m_marksShown = false;
    // The first cell the last form check failed, in the order of its messages:
    // a refused submission gives it the keys.
    struct FirstFailure {
        std::weak_ptr<SalesGridData> row;
        std::weak_ptr<SalesMultipleBatchGridData> batchRow;
        bool inBatchRow = false;
        SalesGridCellChecks::Cell cell = SalesGridCellChecks::Cell::Expiry;
    };
    std::optional<FirstFailure> m_firstFailure;
    // Gives the keys to that cell; false when it is gone or not shown.
    bool focusFirstFailure();
    QToolButton *m_clip = nullptr;
    QWidget *m_tags = nullptr;
    QList<BottomTagsContainer::Tag> m_shownTags;
    QLabel *m_total = nullptr;
    QWidget *m_paymentBlock = nullptr;
    HighlightedButton *m_paymentDetails = nullptr;
    HighlightedButton *m_submit = nullptr;

    // Table rows in display order (their cells, or null while never in view);
    // item rows by row object, batch rows by batch object.
    struct Slot {
        std::weak_ptr<SalesGridData> row;
        std::weak_ptr<SalesMultipleBatchGridData> batch;
        int rowNumber = 0;
        int batchIndex = -1;
        const void *key = nullptr;
    };
    QList<QWidget *> m_order;
    QList<Slot> m_slots;
    QHash<const void *, int> m_slotIndex;
    QHash<const SalesGridData *, SalesItemRow *> m_itemRows;
    QHash<const SalesMultipleBatchGridData *, SalesBatchRow *> m_batchRows;

    QTimer *m_recalculationTimer = nullptr;
    QPointer<QWidget> m_recalculationFocus;
    QTimer *m_quantityDebounceTimer = nullptr;
    const void *m_pendingQuantityKey = nullptr;
    std::function<void()> m_pendingQuantity;
    QTimer *m_expiryCheckTimer = nullptr;
    const void *m_pendingExpiryKey = nullptr;
    std::function<void()> m_pendingExpiry;
    QTimer *m_refreshTimer = nullptr;
    // The suggestions last offered; a new answer in the tab is offered in the focused item cell.
    QList<SalesItemSearchModel> m_offeredSuggestions;
    bool m_submitFocused = false;
};
