#pragma once

#include "inventory/by_expiry/views/inventory_table_delegates.h"
#include "inventory/by_sku/controllers/inventory_controller.h"
#include "inventory/by_sku/views/inventory_table_cells.h"

#include <QKeySequence>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace InventoryBySku {

class InventoryTableModel;

// The cells of the rows: check boxes, texts, the status, discounts over prices and the
// two buttons; the current cell's editor writes the row's own text as it is typed.
class InventoryGridDelegate : public InventoryByExpiry::InventoryCellDelegate {
    Q_OBJECT
public:
    InventoryGridDelegate(InventoryTableModel *model, QObject *parent = nullptr);

    // Asked first for every key an editor gets; true when it was taken.
    std::function<bool(QKeyEvent *)> keyHandler;
    // A supplier was picked in the row's supplier cell.
    std::function<void(int row, QString name)> supplierPicked;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InventoryTableModel *m_model;
};

// The rows of the grid. Keys go to the keyboard navigation first; Space and Enter act
// on the check boxes and buttons; a click ticks, saves or returns.
class InventoryGridView : public QTableView {
    Q_OBJECT
public:
    explicit InventoryGridView(QWidget *parent = nullptr);

    std::function<bool(QKeyEvent *)> keyHandler;
    using QTableView::edit;

Q_SIGNALS:
    // A check box or button cell was pressed or given Space or Enter.
    void cellActivated(int row, InventoryBySku::InventoryTableCol col, bool byKey);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
};

// The batch grid of one SKU: its header with the select-all box, the supplier and
// batch filters and the actions for the ticked rows, the rows, and the "Add Row"
// control after them.
class InventoryTable : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onSupplierFilterTap;
        std::function<void()> onEditStatusTap;
        std::function<void()> onDeleteTap;
        // Enter on the save button or a click on it: the row at that position.
        std::function<void(int row)> onSave;
        std::function<void(int row)> onReturn;
    };

    InventoryTable(InventoryController *controller, Callbacks callbacks, QWidget *addRowButton,
                   QWidget *parent = nullptr);

    // The column fractions for a window of width w: small below 600, medium below 800.
    static QList<double> columnFractions(double windowWidth);

    InventoryController *controller() const { return m_controller; }
    InventoryGridView *view() const { return m_view; }
    InventoryTableModel *model() const { return m_model; }
    InventoryGridDelegate *delegate() const { return m_delegate; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QToolButton *supplierFilterButton() const { return m_supplierFilter; }
    QToolButton *batchFilterButton() const { return m_batchTitle; }
    QLineEdit *batchFilterField() const { return m_batchField; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *deleteButton() const { return m_delete; }
    QLabel *emptyLabel() const { return m_empty; }
    bool isBatchFilterOpen() const { return m_batchOpen; }
    bool showsEmpty() const;

    // The widget that shows the cell now: its open editor, or the grid itself for a
    // box or button; scrolls the row into view and opens the editor of a text cell.
    QWidget *bindCell(const InventoryTableCellRef &cell);
    // The cell the keys are on: the grid's current cell while it or its editor has the focus.
    std::optional<InventoryTableCellRef> currentCell() const;

    // The header's actions, run alike by a click and by the screen's key (headerKeys).
    // Change status and delete act only while a row is ticked; the supplier filter is
    // lifted when on, else its dialog opens; the batch filter opens with the focus in it.
    void editStatusOfTicked();
    void deleteTicked();
    void tapSupplierFilter();
    void openBatchFilter();
    void closeBatchFilter();

    // The keys of the header's actions, active while the table is on screen in the
    // active window; the buttons' tooltips name them.
    struct HeaderKey {
        QKeySequence keys;
        QString text;
        QString action;
        void (InventoryTable::*run)();
        QToolButton *InventoryTable::*button;
    };
    static const QList<HeaderKey> &headerKeys();
    static bool isHeaderKey(const QKeyEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void layoutColumns();

    QPointer<InventoryController> m_controller;
    Callbacks m_callbacks;
    InventoryTableModel *m_model = nullptr;
    InventoryGridView *m_view = nullptr;
    InventoryGridDelegate *m_delegate = nullptr;
    QWidget *m_header = nullptr;
    QList<QWidget *> m_headerCells;
    QCheckBox *m_selectAll = nullptr;
    QToolButton *m_supplierFilter = nullptr;
    QToolButton *m_batchTitle = nullptr;
    QLineEdit *m_batchField = nullptr;
    QToolButton *m_batchClose = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_delete = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_addRowButton = nullptr;
    QWidget *m_gridPage = nullptr;
    bool m_batchOpen = false;
};

// The keyboard of the grid: Tab, Shift+Tab, Enter and the arrows move over the visible
// cells in a fixed order, with "Add Row" after the last; Escape closes the screen; the
// first row's box gets the first focus and the last cell gets it back after the
// window was left.
class InventoryTableKeyboardNav : public QWidget {
    Q_OBJECT
public:
    InventoryTableKeyboardNav(InventoryTable *table, QWidget *addRowButton, std::function<void()> onAddRow,
                              QWidget *parent = nullptr);

    InventoryTable *table() const { return m_table; }
    InventoryTableNavigation navigation() const;
    std::optional<InventoryTableCellRef> lastFocusedCell() const { return m_lastCell; }
    // Handles a key of the grid, an editor, the batch filter or "Add Row"; true when taken.
    bool handleKey(QKeyEvent *event);
    // Gives the focus to a cell on the next turn, after taking it off the current one.
    void focusCellLater(const InventoryTableCellRef &cell);
    // The first row's box (or first cell), at once when it can take the focus.
    void focusInitial();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMove(const InventoryTableNavigation &nav, InventoryTableNavigation::Move move);
    void focusAddRow();
    void restoreLastFocus();
    void applicationStateChanged(Qt::ApplicationState state);
    void follow();
    void keepFocusAfterReset();

    InventoryTable *m_table;
    QPointer<QWidget> m_addRow;
    std::function<void()> m_onAddRow;
    std::optional<InventoryTableCellRef> m_lastCell;
    QPointer<QWidget> m_lastFocused;
    bool m_initialFocusDone = false;
    // The rows were replaced while the grid or its editor had the window's focus.
    bool m_resetUnderFocus = false;
};

} // namespace InventoryBySku
