#pragma once

#include "purchase/views/purchase_grid_cells.h"
#include "widgets/table/grid_cell_filter.h"

#include <QHash>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>

class FocusHandle;
class PurchaseInvoiceItemsModel;
class PurchaseInvoiceItemsTable;
class PurchaseInvoiceMultiProvider;
class PurchaseInvoiceProvider;
class PurchaseItemProvider;
class PurchaseSupplierProvider;
struct PurchaseItemSearchModel;

// A text cell of the purchase grid: it edits one text of its row, binds the row's
// focus handle while it shows the row, and filters numbers as they are typed or pasted.
class PurchaseCellEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit PurchaseCellEditor(std::optional<GridCellFilter::Kind> filter, QWidget *parent = nullptr);

    // The editor keeps no pointer to the handle: the rows' list may move its rows
    // (a row appended or deleted), and the handle forgets an editor that is gone.
    void bindTo(FocusHandle *handle);
    // Shows the row's text; the cursor stays when nothing changed.
    void setModelText(const QString &text);
};

// The sales column's discount inputs over their prices: RL, RB, PL, PB for a row
// that sells loose, RB and PB otherwise.
class PurchaseSalesCellEditor : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseSalesCellEditor(bool sellLoose, QWidget *parent = nullptr);
    bool sellLoose() const { return m_sellLoose; }
    // The inputs in cell order with their columns.
    const QList<QPair<PurchaseGridCol, PurchaseCellEditor *>> &fields() const { return m_fields; }

private:
    bool m_sellLoose;
    QList<QPair<PurchaseGridCol, PurchaseCellEditor *>> m_fields;
};

// Paints the cells (texts, margins, prices, messages, the delete icon) and makes the
// editors of the visible rows' editable cells.
class PurchaseItemsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PurchaseItemsDelegate(PurchaseInvoiceItemsTable *table, PurchaseInvoiceItemsModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // Where an open editor stands now (rows move under it).
    QModelIndex indexOfEditor(const QWidget *editor) const;
    void forget(const QWidget *editor) const;
    const QHash<const QWidget *, QPersistentModelIndex> &editors() const { return m_editors; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PurchaseInvoiceItemsTable *m_table;
    PurchaseInvoiceItemsModel *m_model;
    mutable QHash<const QWidget *, QPersistentModelIndex> m_editors;
};

// The rows band: a press on a row's delete icon deletes it; the view moves no
// current cell of its own.
class PurchaseItemsView : public QTableView {
    Q_OBJECT
public:
    explicit PurchaseItemsView(QWidget *parent = nullptr);

Q_SIGNALS:
    void deletePressed(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
};

// The invoice's item grid: one line per row of the invoice state, 16 or 17 columns
// as the store shows the sales column, editors on the cells of the rows on screen
// (bound to the rows' focus handles), and the keyboard's moves between the cells.
class PurchaseInvoiceItemsTable : public QWidget {
    Q_OBJECT
public:
    // height and width: the sizes the screen gives (the reference height and the content width).
    PurchaseInvoiceItemsTable(PurchaseInvoiceMultiProvider *bundle, double height, double width,
                              QWidget *parent = nullptr);
    ~PurchaseInvoiceItemsTable() override;

    PurchaseInvoiceItemsModel *model() const { return m_model; }
    PurchaseItemsView *view() const { return m_view; }
    PurchaseInvoiceProvider *invoice() const;
    double referenceHeight() const { return m_height; }
    int rowHeight() const;

    // Up from the first row: the supplier section's field that takes the keys. Without
    // one the invoice date, number and supplier handles are tried in that order.
    void setSupplierSectionFocus(std::function<bool()> focus) { m_supplierFocus = std::move(focus); }

    // The cell list and where the keys are.
    PurchaseGridNavigation navigation(int firstRow = 0, int lastRow = -1) const;
    bool canFocus(const PurchaseGridCellRef &cell) const;
    std::optional<PurchaseGridCellRef> currentCell() const;
    std::optional<PurchaseGridCellRef> lastFocusedCell() const { return m_lastCell; }
    // Scrolls the cell's row into view, opens its editors and gives back the widget of
    // the cell (null for a cell the row lacks).
    QWidget *bindCell(const PurchaseGridCellRef &cell);
    // The focus leaves the current cell now and reaches the cell on the next turn.
    void focusCellLater(const PurchaseGridCellRef &cell, int delayMs = 0);

    // The one key handler of the grid; true when it took the key.
    bool handleKey(QKeyEvent *event);
    void moveNext();
    void movePrevious();
    void moveVertical(bool down);
    void restoreLastFocus();

    // The row of the cell with the keys, whichever of its cells it is; -1 for none.
    int focusedRow() const;
    // delete_row: the row of the focused cell, through the item rules.
    void deleteFocusedRow();
    // The cells' checks, run as the screen's form is validated: each message shows
    // under its cell; the item cells add their rows' messages to the invoice's list.
    bool validateCells();

    // Called by the editors.
    void cellEdited(QWidget *editor, PurchaseGridCol col, const QString &text);
    void itemTextEdited(QWidget *editor, const QString &text);
    void itemChosen(QWidget *editor, const PurchaseItemSearchModel &option);
    QWidget *createItemEditor(QWidget *parent, const QModelIndex &index);
    void watchKeys(QWidget *field);
    // Opens the editors of the rows on screen and closes the others.
    void syncEditors();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutColumns();
    void shapeChanged();
    void rebindHandles();
    void trackFocus(QWidget *old, QWidget *now);
    void focusCellNow(const PurchaseGridCellRef &cell, quint64 request, int attempt);
    void escape();
    void handOverToSupplierSection();
    int rowOfEditor(const QWidget *widget) const;
    std::optional<PurchaseGridCellRef> cellOfWidget(const QWidget *widget) const;
    void openEditor(const QModelIndex &index);
    void openRow(int row);
    void closeRow(int row);

    QPointer<PurchaseInvoiceMultiProvider> m_bundle;
    QPointer<PurchaseInvoiceProvider> m_invoice;
    QPointer<PurchaseItemProvider> m_item;
    QPointer<PurchaseSupplierProvider> m_supplier;
    PurchaseInvoiceItemsModel *m_model = nullptr;
    PurchaseItemsView *m_view = nullptr;
    PurchaseItemsDelegate *m_delegate = nullptr;
    double m_height;
    double m_width;
    QSet<int> m_openRows;
    QHash<int, bool> m_openLoose; // the sales editor's loose layout per open row
    std::optional<PurchaseGridCellRef> m_lastCell;
    quint64 m_focusRequest = 0;
    std::function<bool()> m_supplierFocus;
    bool m_syncing = false;
};
