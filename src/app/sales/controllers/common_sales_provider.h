#pragma once

#include "core/change_notifier.h"

#include <QMap>
#include <QString>

#include <QList>
#include <memory>
#include <optional>

class CommonSalesController;
class SalesTabBase;
struct SalesGridData;
struct SalesInventoryItemData;
struct SalesMultipleBatchGridData;
class QWidget;

// Shared state of the sales screens; owns its own sales controller.
class CommonSalesProvider : public ChangeNotifier {
    Q_OBJECT
public:
    CommonSalesProvider();
    ~CommonSalesProvider() override;
    CommonSalesController *controller() const { return m_controller.get(); }

    // After a facade changed one row: grids update that row's cells in place.
    void notifyRowChanged(const SalesTabBase *tab, const SalesGridData *row);
    // After a facade replaced or reordered a tab's rows: grids rebind them.
    void notifyRowsReplaced(const SalesTabBase *tab);

    // Calculation facades: the controller's operation, then listeners are told.
    QMap<QString, double> completeCalculationController(SalesTabBase &tab, bool isSmallSales = false);
    void updateParentRowDisplay(SalesGridData &row);

    // Row editing facades: each forwards to the controller's operation of the
    // same name; those that change rows then tell the listeners.
    quint32 getSalesGridTextColor(const SalesGridData &row) const;
    double convertToDouble(const QString &value) const;
    qint64 convertToInt(const QString &text) const;
    bool giveLossAlert(const QString &discount, const QString &mrp, double cost) const;
    void applyDefaultDiscount(SalesGridData &row, SalesMultipleBatchGridData &batchRow, bool premium);
    void handleMultiBatchQuantityChange(SalesGridData &row, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                                        qint64 bulk, qint64 loose);
    bool onSelectExpandedBatch(SalesGridData &row, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                               const SalesInventoryItemData &batch);
    void onChangingGST(SalesGridData &row);
    void assignItemsToMultiBatchRow(SalesGridData &row);
    qint64 batchingLogicController(SalesGridData &row, QWidget *context);
    // The clerk's batch choice.
    std::optional<bool> onSelectBatch(SalesGridData &row, const SalesInventoryItemData &batch);
    QList<int> evaluateDuplicateSkus(const QList<std::shared_ptr<SalesGridData>> &rows,
                                     const QString &focusedSkuID = QString());

Q_SIGNALS:
    void rowChanged(const SalesTabBase *tab, const SalesGridData *row);
    void rowsReplaced(const SalesTabBase *tab);

private:
    std::unique_ptr<CommonSalesController> m_controller;
};
