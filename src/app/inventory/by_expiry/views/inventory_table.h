#pragma once

#include "inventory/by_expiry/controllers/inventory_controller.h"
#include "inventory/by_expiry/models/inventory_model.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;

namespace InventoryByExpiry {

class InventoryTableHeader;
class InventoryTableModel;
class RowActionsDelegate;
class SalesDiscountDelegate;

// What the table opens: the dialogs and the export. Each defaults to the real
// one; tests put their own in.
struct InventoryTableActions {
    std::function<QCoro::Task<void>(QWidget *, InventoryController *)> salesPriceEdit;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, QStringList)> supplierFilter;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *)> itemSearch;
    std::function<void(QWidget *, InventoryRecordPtr, InventoryController *)> purchase;
    std::function<void(QWidget *, InventoryRecordPtr, std::function<void(InventoryRecordPtr)>)> returnRow;
    std::function<QCoro::Task<void>(QWidget *, InventoryController *)> exportRows;

    static InventoryTableActions defaults();
};

// The rows of the inventory table: hover and clicks of the row actions, Space
// ticks the current row, Enter goes into its discount fields.
class InventoryTableView : public QTableView {
    Q_OBJECT
public:
    explicit InventoryTableView(QWidget *parent = nullptr);
    void setActionsDelegate(RowActionsDelegate *delegate) { m_actions = delegate; }

Q_SIGNALS:
    void returnClicked(int row);
    void purchaseClicked(int row);
    void tickRequested(int row);
    void viewportChanged();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void hoverAt(const QPoint &pos);
    RowActionsDelegate *m_actions = nullptr;
};

// The table of an inventory page: the action bar with the breadcrumb, the
// sales-price and export buttons, the column heads and one row per shown batch.
class InventoryTable : public QWidget {
    Q_OBJECT
public:
    InventoryTable(InventoryController *controller, QString month, int inventoryType,
                   InventoryTableActions actions = InventoryTableActions::defaults(), QWidget *parent = nullptr);
    ~InventoryTable() override;

    // The breadcrumb for a card (inventoryType 1-4) or a month label of the
    // expiry strip, as of `today`.
    static QString getExpiryText(int inventoryType, const QString &month, const QDate &today);
    QString expiryText() const;

    InventoryController *controller() const { return m_controller; }
    InventoryTableView *view() const { return m_view; }
    InventoryTableModel *model() const { return m_model; }
    InventoryTableHeader *header() const { return m_header; }
    ElidedLabel *breadcrumb() const { return m_breadcrumb; }
    QPushButton *salesPriceButton() const { return m_salesPrice; }
    QToolButton *exportButton() const { return m_export; }
    QLabel *emptyLabel() const { return m_empty; }
    // Rows whose discount editors are open now.
    QSet<int> openEditorRows() const { return m_editorRows; }

    // The widths of the row's columns for a table of that width.
    static QList<int> columnWidths(double tableWidth);
    static int rowHeight();

    // The table's actions, as the buttons and heads run them.
    void pressSalesPrice();
    void pressExport();
    QCoro::Task<void> openSupplierFilter();
    QCoro::Task<void> openItemSearch();
    void returnSelected();
    void openReturn(int row);
    void openPurchase(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void layoutColumns();
    void placeHeader();
    // Opens the discount editors of the editable rows in view, closes the others.
    void syncEditors();

    QPointer<InventoryController> m_controller;
    QString m_month;
    int m_inventoryType;
    InventoryTableActions m_actions;
    ElidedLabel *m_breadcrumb = nullptr;
    QPushButton *m_salesPrice = nullptr;
    QToolButton *m_export = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_tableArea = nullptr;
    QWidget *m_headerClip = nullptr;
    InventoryTableHeader *m_header = nullptr;
    InventoryTableView *m_view = nullptr;
    InventoryTableModel *m_model = nullptr;
    SalesDiscountDelegate *m_salesDelegate = nullptr;
    RowActionsDelegate *m_actionsDelegate = nullptr;
    QSet<int> m_editorRows;
    bool m_editMode = false;
};

} // namespace InventoryByExpiry
