#pragma once

#include "inventory/add/views/inventory_grid_cells.h"
#include "inventory/by_expiry/views/inventory_table_delegates.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class AddInventoryProvider;
class BusySpinner;
class CommonSearchBase;
class ErrorIndicatorIcon;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace InventoryAdd {

class AddInventoryModel;
class InventoryGridModel;
class InventoryGridSection;
struct InventoryItemSearchModel;
struct InventorySupplierSearchModel;

// The cells of the rows: the Aux box, texts, the two search cells, the status, the
// discounts over their prices and the delete button. Only the current cell has an
// editor; it writes the row as it is typed.
class InventoryGridDelegate : public InventoryByExpiry::InventoryCellDelegate {
    Q_OBJECT
public:
    InventoryGridDelegate(InventoryGridSection *section, InventoryGridModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InventoryGridSection *m_section;
    InventoryGridModel *m_model;
};

// The rows band. Keys the focused cell left go to the grid's keyboard; a click ticks
// an Aux box or presses a delete button.
class InventoryGridView : public QTableView {
    Q_OBJECT
public:
    explicit InventoryGridView(QWidget *parent = nullptr);

    std::function<bool(QKeyEvent *)> keyHandler;
    using QTableView::edit;
    // While the rows are replaced the editor with the focus is hidden: that is no Tab.
    void setResetting(bool resetting) { m_resetting = resetting; }

Q_SIGNALS:
    void auxToggled(int row);
    void deletePressed(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_resetting = false;
};

// The entry grid of the add-inventory screen: the column titles, the rows of the page
// and the bottom bar with the row count, totals, the error marker and Submit. It moves
// the focus itself (Tab, Enter and the arrows, each move on the next turn of the event
// loop) and runs the page's actions on its keys: Ctrl+S, Shift+Enter, Ctrl+R and
// Shift+Delete; other Ctrl keys pass on.
class InventoryGridSection : public QWidget {
    Q_OBJECT
public:
    InventoryGridSection(AddInventoryModel *page, AddInventoryProvider *provider, QWidget *parent = nullptr);
    ~InventoryGridSection() override;

    AddInventoryModel *page() const;
    AddInventoryProvider *provider() const;
    InventoryGridModel *model() const { return m_model; }
    InventoryGridView *view() const { return m_view; }
    QPushButton *submitButton() const { return m_submit; }
    QLabel *summaryLabel() const { return m_summary; }
    QCheckBox *auxHeaderBox() const { return m_auxHeader; }
    ErrorIndicatorIcon *errorIndicator() const { return m_errors; }
    QWidget *header() const { return m_header; }
    // The open editor of the item or supplier cell, if it is the current one.
    CommonSearchBase *openSearch() const;

    // The draft button of the screen, focused after a saved draft.
    void setDraftFocus(std::function<void()> focusDraftButton) { m_focusDraftButton = std::move(focusDraftButton); }
    // The screen's own shortcut, asked for the Ctrl keys the grid passes on before an
    // editor can take them.
    void setScreenKeys(std::function<bool(QKeyEvent *)> screenKeys) { m_screenKeys = std::move(screenKeys); }

    InventoryGridNavigation navigation() const;
    // The cells of the rows a key can reach from the current cell (all rows' first
    // cell when none is current).
    InventoryGridNavigation navigationAround(const std::optional<InventoryGridCellRef> &current) const;
    // The cell the keys are on: the current cell while the rows or an editor have the focus.
    std::optional<InventoryGridCellRef> currentCell() const;
    // Scrolls the cell into view, makes it current and gives back the widget that takes
    // its keys: its editor, or the rows band for an Aux box. Null for a cell it lacks.
    QWidget *bindCell(const InventoryGridCellRef &cell);
    // Takes the focus off the current cell now and gives it to the cell on the next turn.
    void focusCellLater(const InventoryGridCellRef &cell, int delayMs = 0);
    std::optional<InventoryGridCellRef> lastFocusedCell() const { return m_lastCell; }

    // A key of the rows or an editor; true when the grid took it.
    bool handleKey(QKeyEvent *event);
    void moveNext();
    void movePrevious();
    void moveVertical(bool down);

    // The page's actions, as the keys and buttons run them.
    QCoro::Task<bool> submit(bool byKey);
    QCoro::Task<void> saveDraft();
    void refresh();
    // The row's delete button (byKey false) or Shift+Delete on its cell.
    void deleteRow(int row, bool byKey);
    // After a submission by key: the first row without a SKU, once its cell is on screen.
    void focusOnFirstEmptyRow();

    // The item cell's typed text (debounced search) and the choice of a suggestion.
    void itemTextEdited(quint64 rowKey, const QString &text);
    void itemChosen(quint64 rowKey, const InventoryItemSearchModel &suggestion);
    void supplierTextEdited(quint64 rowKey, const QString &text);
    void supplierChosen(quint64 rowKey, const InventorySupplierSearchModel &supplier);
    // Editors of the search cells, made by the delegate for the current cell only.
    QWidget *createSearchEditor(QWidget *parent, const QModelIndex &index);

    // The date picker of a date cell (a click on it), unless the grid is read-only.
    QCoro::Task<void> pickDate(int row, int column);
    // The range the picker offers for a cell: the expiry of an "Expired" row ends a day ago.
    static std::pair<QDate, QDate> pickerRange(bool expiryCell, bool expiredRow);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusCellNow(const InventoryGridCellRef &cell, quint64 request, int attempt);
    void buildHeader();
    void layoutColumns();
    void follow();
    void refreshBottomBar();
    void escape();
    int rowOfKey(quint64 key) const;
    void trackFocus(QWidget *old, QWidget *now);

    QPointer<AddInventoryModel> m_page;
    QPointer<AddInventoryProvider> m_provider;
    InventoryGridModel *m_model = nullptr;
    InventoryGridView *m_view = nullptr;
    InventoryGridDelegate *m_delegate = nullptr;
    QWidget *m_header = nullptr;
    QList<QWidget *> m_headerCells;
    QWidget *m_salesHeader = nullptr;
    QCheckBox *m_auxHeader = nullptr;
    QWidget *m_bottom = nullptr;
    QLabel *m_summary = nullptr;
    ErrorIndicatorIcon *m_errors = nullptr;
    QPushButton *m_submit = nullptr;
    BusySpinner *m_submitBusy = nullptr;
    QTimer *m_itemTimer = nullptr;
    QTimer *m_supplierTimer = nullptr;
    QString m_itemText;
    QString m_supplierText;
    QPointer<CommonSearchBase> m_itemSearch;
    QPointer<CommonSearchBase> m_supplierSearch;
    std::optional<InventoryGridCellRef> m_lastCell;
    std::optional<InventoryGridCellRef> m_cellBeforeReset;
    std::optional<InventoryGridCellRef> m_pendingFocus;
    quint64 m_focusRequest = 0;
    std::function<void()> m_focusDraftButton;
    std::function<bool(QKeyEvent *)> m_screenKeys;
    bool m_wasReadOnly = false;
};

} // namespace InventoryAdd
