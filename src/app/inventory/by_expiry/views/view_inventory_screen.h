#pragma once

#include "inventory/by_expiry/models/inventory_model.h"
#include "inventory/by_expiry/views/inventory_table.h"

#include <QList>
#include <QWidget>

class BusySpinner;
class CommonStructureView;
class QStackedWidget;

namespace InventoryByExpiry {

class InventoryController;

// The inventory page of one home card or month: the page scaffold titled
// "Inventory" over the table, or a spinner while a long action runs. The page
// owns its controller, made once over the records it was opened with.
class ViewInventoryScreen : public QWidget {
    Q_OBJECT
public:
    ViewInventoryScreen(InventoryExpiry expiry, QList<InventoryRecordPtr> records, int inventoryType,
                        InventoryTableActions actions = InventoryTableActions::defaults(), QWidget *parent = nullptr);
    ~ViewInventoryScreen() override;

    InventoryController *controller() const { return m_controller; }
    InventoryTable *table() const { return m_table; }
    BusySpinner *spinner() const { return m_spinner; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    const InventoryExpiry &expiry() const { return m_expiry; }
    int inventoryType() const { return m_inventoryType; }
    // The spinner shows instead of the table.
    bool showsSpinner() const;

private:
    void follow();

    InventoryExpiry m_expiry;
    int m_inventoryType;
    InventoryController *m_controller = nullptr;
    CommonStructureView *m_scaffold = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_spinnerPage = nullptr;
    BusySpinner *m_spinner = nullptr;
    InventoryTable *m_table = nullptr;
    bool m_wasLoading = false;
};

} // namespace InventoryByExpiry
