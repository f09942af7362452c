#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class FocusableButton;
class BusySpinner;
class PaymentModeRadio;
class QCheckBox;
class QKeyEvent;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SalesBatchCell;
class SalesGridCellEditor;
class SalesGridNavigator;
class SalesItemCell;
class SalesQuantityCell;
class SmallSalesRowActions;
class SmallSalesBatchRowView;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// One item row of the compact grid with its listed batch rows under it. Its
// editors are made once and bound to the row's focus handles; refresh()
// brings them up to date from the row, so typed text and focus survive.
class SmallSalesItemRowView : public QWidget {
    Q_OBJECT
public:
    SmallSalesItemRowView(SmallSalesRowActions *grid, std::shared_ptr<SalesGridData> row, QWidget *parent = nullptr);
    ~SmallSalesItemRowView() override;

    // Width of a column of the given title in a grid `gridWidth` wide.
    static int columnWidth(const QString &title, double gridWidth);

    // Height a row line is given before its editors are made.
    static constexpr int kLineHeight = 38;

    const std::shared_ptr<SalesGridData> &row() const { return m_row; }
    int serialNumber() const { return m_n; }
    // A row out of view has no editors: they are made, bound to the row's
    // focus handles and filled on first need. Until then the cell getters
    // below answer null.
    bool isBuilt() const { return m_built; }
    void ensureBuilt();
    // The cells from the row's present state; n is its 1-based number.
    void refresh(int n);
    // The editors leave the grid's tracked set and the row's handles.
    void release(SalesGridNavigator *navigator);
    // Whether an open suggestion list of one of the row's search cells takes the key.
    bool claimsKey(QWidget *editor, QKeyEvent *event) const;
    // The focused search cell asks again for its options (new suggestions
    // or batches in the model).
    void offerSuggestionsIfFocused();

    // The cells, for the grid and its tests.
    QCheckBox *auxBox() const { return m_aux; }
    QLabel *serialLabel() const { return m_serial; }
    SalesItemCell *itemCell() const { return m_item; }
    SalesGridCellEditor *packCell() const { return m_pack; }
    SalesBatchCell *batchCell() const { return m_batch; }
    SalesGridCellEditor *expiryCell() const { return m_expiry; }
    SalesQuantityCell *quantityCell() const { return m_quantity; }
    SalesGridCellEditor *mrpCell() const { return m_mrp; }
    SalesGridCellEditor *discountCell() const { return m_discount; }
    SalesGridCellEditor *sellRateCell() const { return m_sellRate; }
    SalesGridCellEditor *gstCell() const { return m_gst; }
    QLabel *amountLabel() const { return m_amount; }
    PaymentModeRadio *payModeRadio(const QString &mode) const;
    QLabel *payModeText() const { return m_payModeText; }
    FocusableButton *saveButton() const { return m_save; }
    BusySpinner *savingSpinner() const { return m_spinner; }
    FocusableButton *alternateButton() const { return m_alternate; }
    FocusableButton *deleteButton() const { return m_delete; }
    FocusableButton *batchRowsArrow() const { return m_arrow; }
    QList<SmallSalesBatchRowView *> batchRowViews() const { return m_batchViews; }
    // The row's background now, nothing when white shows.
    QString backgroundName() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildCells();
    QWidget *buildPayModeCell(double width);
    QWidget *buildButtonsCell(double width);
    void refreshBatchRows(int n);
    void track(QWidget *editor);

    SmallSalesRowActions *m_grid = nullptr;
    std::shared_ptr<SalesGridData> m_row;
    int m_n = 0;
    bool m_built = false;
    QString m_background;
    quint32 m_fill = 0;
    quint32 m_text = 1; // never a real colour: the first refresh sets it
    QWidget *m_line = nullptr;
    QVBoxLayout *m_batchLines = nullptr;
    QCheckBox *m_aux = nullptr;
    QLabel *m_serial = nullptr;
    SalesItemCell *m_item = nullptr;
    SalesGridCellEditor *m_pack = nullptr;
    SalesBatchCell *m_batch = nullptr;
    SalesGridCellEditor *m_expiry = nullptr;
    SalesQuantityCell *m_quantity = nullptr;
    SalesGridCellEditor *m_mrp = nullptr;
    SalesGridCellEditor *m_discount = nullptr;
    SalesGridCellEditor *m_sellRate = nullptr;
    QLabel *m_sellRateStar = nullptr;
    SalesGridCellEditor *m_gst = nullptr;
    QLabel *m_amount = nullptr;
    QList<PaymentModeRadio *> m_radios;
    QLabel *m_payModeText = nullptr;
    FocusableButton *m_save = nullptr;
    BusySpinner *m_spinner = nullptr;
    FocusableButton *m_alternate = nullptr;
    FocusableButton *m_delete = nullptr;
    FocusableButton *m_arrow = nullptr;
    QList<SmallSalesBatchRowView *> m_batchViews;
    QList<QWidget *> m_tracked;
    int m_iconsLocked = -1;
    int m_iconsMulti = -1;
};

// One batch row under a compact item row: batch, expiry, quantities, MRP,
// discount and rate of one batch of the sale; GST% only shown.
class SmallSalesBatchRowView : public QWidget {
    Q_OBJECT
public:
    SmallSalesBatchRowView(SmallSalesRowActions *grid, std::shared_ptr<SalesGridData> parentRow,
                           std::shared_ptr<SalesMultipleBatchGridData> batchRow, QWidget *parent = nullptr);

    const std::shared_ptr<SalesMultipleBatchGridData> &batchRow() const { return m_batchRow; }
    // n: the parent's number, j: the batch row's 0-based place.
    void refresh(int n, int j);
    void release(SalesGridNavigator *navigator);
    bool claimsKey(QWidget *editor, QKeyEvent *event) const;

    QLabel *serialLabel() const { return m_serial; }
    SalesBatchCell *batchCell() const { return m_batch; }
    SalesGridCellEditor *expiryCell() const { return m_expiry; }
    SalesQuantityCell *quantityCell() const { return m_quantity; }
    SalesGridCellEditor *mrpCell() const { return m_mrp; }
    SalesGridCellEditor *discountCell() const { return m_discount; }
    SalesGridCellEditor *sellRateCell() const { return m_sellRate; }
    QLabel *gstLabel() const { return m_gst; }
    QLabel *amountLabel() const { return m_amount; }

private:
    void track(QWidget *editor);

    SmallSalesRowActions *m_grid = nullptr;
    std::weak_ptr<SalesGridData> m_parent;
    std::shared_ptr<SalesMultipleBatchGridData> m_batchRow;
    QLabel *m_serial = nullptr;
    SalesBatchCell *m_batch = nullptr;
    SalesGridCellEditor *m_expiry = nullptr;
    SalesQuantityCell *m_quantity = nullptr;
    SalesGridCellEditor *m_mrp = nullptr;
    SalesGridCellEditor *m_discount = nullptr;
    SalesGridCellEditor *m_sellRate = nullptr;
    QLabel *m_gst = nullptr;
    QLabel *m_amount = nullptr;
    QList<QWidget *> m_tracked;
};
