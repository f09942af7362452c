#pragma once

#include "core/change_notifier.h"
#include "sales/model/sales_tab_base.h"

// The compact-sales tab: one row per sale, each submitted on its own.
class SmallSalesModel : public ChangeNotifier, public SalesTabBase {
    Q_OBJECT
public:
    explicit SmallSalesModel(QObject *parent = nullptr);

    // Leading rows already submitted or loaded; the rows from here on are open.
    qint64 submittedRowCount = 0;

    // Back to one empty row, nothing submitted; notifies.
    void clearData();
};
