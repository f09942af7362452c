#pragma once

#include "core/change_notifier.h"

#include <QMap>
#include <QString>

#include <memory>

class CommonSalesController;
class SalesTabBase;
struct SalesGridData;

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

Q_SIGNALS:
    void rowChanged(const SalesTabBase *tab, const SalesGridData *row);
    void rowsReplaced(const SalesTabBase *tab);

private:
    std::unique_ptr<CommonSalesController> m_controller;
};
