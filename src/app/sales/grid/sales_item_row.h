#pragma once

#include "sales/grid/sales_item_cell.h"

#include <QWidget>
#include <memory>

class QLabel;
class SalesBatchCell;
class SalesGridCellEditor;
class SalesGridIconButton;
class SalesQuantityCell;
class SalesTabModel;
struct SalesGridData;

// The cells of one item row of the main bill grid. The row's data stays in
// its SalesGridData; refresh() brings the cells up to date with it, writing
// only what differs, so typed text, cursor and focus survive.
class SalesItemRow : public QWidget {
    Q_OBJECT
public:
    SalesItemRow(std::shared_ptr<SalesGridData> row, SalesItemCell::SuggestionsFn itemSuggestions,
                 QWidget *parent = nullptr);

    std::shared_ptr<SalesGridData> row() const { return m_row.lock(); }
    const SalesGridData *rowKey() const { return m_key; }
    // rowNumber is 1-based.
    void refresh(const SalesTabModel &tab, int rowNumber);
    // The pack cell is editable for an item of a subscription group outside view mode.
    static bool canEditPack(const SalesTabModel &tab, const SalesGridData &row);
    // Binds the row's focus handles to these cells (again, after a row reuse).
    void bindHandles();
    QList<QWidget *> editors() const;
    int rowNumber() const { return m_rowNumber; }

    QLabel *serial = nullptr;
    SalesItemCell *item = nullptr;
    SalesGridCellEditor *pack = nullptr;
    SalesBatchCell *batch = nullptr;
    SalesGridCellEditor *expiry = nullptr;
    SalesQuantityCell *quantity = nullptr;
    SalesGridCellEditor *mrp = nullptr;
    SalesGridCellEditor *discount = nullptr;
    SalesGridCellEditor *sellRate = nullptr;
    QLabel *sellRateStar = nullptr;
    SalesGridCellEditor *gst = nullptr;
    QLabel *amount = nullptr;
    SalesGridIconButton *returnIcon = nullptr;
    SalesGridIconButton *deleteIcon = nullptr;
    SalesGridIconButton *alternateIcon = nullptr;
    SalesGridIconButton *expandIcon = nullptr;

    // Row background and text colour (ARGB); a transparent background leaves white.
    void applyColours(quint32 background, quint32 text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:

    std::weak_ptr<SalesGridData> m_row;
    const SalesGridData *m_key = nullptr;
    int m_rowNumber = 0;
    quint32 m_background = 1; // never a real colour: the first refresh paints
    quint32 m_text = 1;
};
