#pragma once

#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/models/inventory_item.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class CommonStructureView;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace InventoryBySku {

class EditInventoryView;
class InventorySummaryHeader;
class InventoryTable;
class InventoryTableKeyboardNav;

// The edit-by-SKU screen now mounted, for the grid-focus key; the one mounted last wins.
class EditInventoryViewState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QPointer<EditInventoryView> current;
    static EditInventoryView *currentInstance();
};

// The batches of one SKU in an editable grid, with the SKU's totals above it.
class EditInventoryScreen : public QWidget {
    Q_OBJECT
public:
    EditInventoryScreen(InventoryItem inventoryItem, QString medicineName, QString skuID,
                        InventoryController::ChangedCallback onInventoryChanged, bool showAllInventory,
                        QWidget *parent = nullptr);
    ~EditInventoryScreen() override;

    InventoryController *controller() const { return m_controller; }
    EditInventoryView *view() const { return m_view; }

private:
    InventoryController *m_controller = nullptr;
    EditInventoryView *m_view = nullptr;
};

// The screen's layout: the refresh line, the SKU's name with the "All Inventory" box,
// the totals, and the grid under its keyboard navigation (or a progress indicator
// while the controller loads).
class EditInventoryView : public QWidget {
    Q_OBJECT
public:
    EditInventoryView(InventoryController *controller, QString medicineName, QWidget *parent = nullptr);
    ~EditInventoryView() override;

    InventoryController *controller() const { return m_controller; }
    InventoryTable *table() const { return m_table; }
    InventoryTableKeyboardNav *navigation() const { return m_nav; }
    InventorySummaryHeader *summaryHeader() const { return m_summary; }
    QCheckBox *allInventoryBox() const { return m_allInventory; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *addRowButton() const { return m_addRow; }
    QLabel *pathLabel() const { return m_path; }
    bool showsProgress() const;

    // The actions of the grid, as its buttons and keys run them.
    void saveRow(int row);
    void returnRow(int row);
    void openSupplierFilter();
    void openEditStatus();
    void openDelete();
    void addRowByPointer();
    void addRowByKeyboard();

private:
    void follow();
    void scrollToEnd();
    void focusOnNewRow();
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<InventoryController> m_controller;
    QString m_medicineName;
    CommonStructureView *m_scaffold = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_progressPage = nullptr;
    QWidget *m_content = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_title = nullptr;
    QCheckBox *m_allInventory = nullptr;
    InventorySummaryHeader *m_summary = nullptr;
    InventoryTable *m_table = nullptr;
    InventoryTableKeyboardNav *m_nav = nullptr;
    QPushButton *m_addRow = nullptr;
    QPointer<QWidget> m_lastFocused;
};

} // namespace InventoryBySku
