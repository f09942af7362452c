#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class QWidget;
class SalesGridNavigator;
class SmallSalesBatchRowView;
class SmallSalesModel;
struct SalesGridData;
struct SalesInventoryItemData;
struct SalesItemSearchModel;
struct SalesMultipleBatchGridData;

// What a compact row's cells hand their edits and presses to. The grid
// implements it; the rows know nothing else of the grid.
class SmallSalesRowActions {
public:
    virtual ~SmallSalesRowActions() = default;

    virtual SalesGridNavigator *navigator() const = 0;
    virtual std::shared_ptr<SmallSalesModel> smallSalesModel() const = 0;
    virtual double screenWidth() const = 0;
    // The window the row's dialogs and messages go over.
    virtual QWidget *context() = 0;

    // The view of batch row j (0-based) under item row n (1-based).
    virtual SmallSalesBatchRowView *createMultipleBatchRow(std::shared_ptr<SalesGridData> parentRow,
                                                           std::shared_ptr<SalesMultipleBatchGridData> batchRow, int n,
                                                           int j, QWidget *parent) = 0;

    virtual void toggleAux(const std::shared_ptr<SalesGridData> &row, bool byKey) = 0;
    virtual void onItemTextChanged(const std::shared_ptr<SalesGridData> &row, const QString &text) = 0;
    virtual void onItemChosen(const std::shared_ptr<SalesGridData> &row, const SalesItemSearchModel &item) = 0;
    virtual QCoro::Task<void> onCreateNewSku(std::shared_ptr<SalesGridData> row) = 0;
    virtual void onPackEdited(const std::shared_ptr<SalesGridData> &row, const QString &text) = 0;
    virtual void onBatchTyped(const std::shared_ptr<SalesGridData> &row, const QString &text) = 0;
    virtual void onBatchChosen(const std::shared_ptr<SalesGridData> &row, const SalesInventoryItemData &batch) = 0;
    virtual void onExpiryEdited(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual void onQuantityEdited(const std::shared_ptr<SalesGridData> &row,
                                  const std::shared_ptr<SalesMultipleBatchGridData> &batchRow, bool packChange) = 0;
    virtual void onMrpEdited(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual QCoro::Task<void> onDiscountEdited(std::shared_ptr<SalesGridData> row) = 0;
    virtual void onSellRateEdited(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual void onGstEdited(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual void choosePayMode(const std::shared_ptr<SalesGridData> &row, const QString &mode) = 0;
    virtual QCoro::Task<void> onSaveButton(std::shared_ptr<SalesGridData> row) = 0;
    virtual void showAlternates(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual void deleteRow(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual void toggleBatchRows(const std::shared_ptr<SalesGridData> &row) = 0;
    virtual void onExpandedBatchChosen(const std::shared_ptr<SalesGridData> &row,
                                       const std::shared_ptr<SalesMultipleBatchGridData> &batchRow,
                                       const SalesInventoryItemData &batch) = 0;
    virtual QCoro::Task<void> onBatchRowDiscountEdited(std::shared_ptr<SalesGridData> row,
                                                       std::shared_ptr<SalesMultipleBatchGridData> batchRow) = 0;
    virtual void onBatchRowSellRateEdited(const std::shared_ptr<SalesGridData> &row,
                                          const std::shared_ptr<SalesMultipleBatchGridData> &batchRow) = 0;
    virtual void onBatchRowFigureEdited(const std::shared_ptr<SalesGridData> &row) = 0;

    // --- Row rules the cells follow ---
    static bool isLocked(const SalesGridData &row);
    // The pack is editable on an open row whose item has a subscription group.
    static bool canEditPack(const SalesGridData &row); // _canEditPack
    // Row colour rule, first match: return, duplicate SKU, narcotic; else none.
    static std::optional<quint32> rowBackground(const SalesGridData &row);
};
