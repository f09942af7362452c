/*
 * Declares the widget for one batch of a bill line that is spread over several batches. It
 * observes its item row and its batch without owning them, so parentRow and batchRow give null
 * once the data is gone, and callers must check. The cells are public for the grid to reach, and
 * are null until the constructor has made them.
 */
#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class SalesBatchCell;
class SalesGridCellEditor;
class SalesQuantityCell;
class SalesTabModel;
struct SalesGridData;
struct SalesMultipleBatchGridData;

// The cells of one batch row listed under its item row in the main grid.
class SalesBatchRow : public QWidget {
    Q_OBJECT
public:
    SalesBatchRow(std::shared_ptr<SalesGridData> parentRow, std::shared_ptr<SalesMultipleBatchGridData> batchRow,
                  QWidget *parent = nullptr);

    std::shared_ptr<SalesGridData> parentRow() const { return m_parent.lock(); }
    std::shared_ptr<SalesMultipleBatchGridData> batchRow() const { return m_batch.lock(); }
    const SalesMultipleBatchGridData *batchKey() const { return m_key; }
    // rowNumber is the item row's 1-based number, batchIndex 0-based.
    void refresh(const SalesTabModel &tab, int rowNumber, int batchIndex);
    void bindHandles();
    QList<QWidget *> editors() const;
    void applyColours(quint32 background, quint32 text);
    int rowNumber() const { return m_rowNumber; }

    QLabel *serial = nullptr;
    SalesBatchCell *batch = nullptr;
    SalesGridCellEditor *expiry = nullptr;
    SalesQuantityCell *quantity = nullptr;
    QLabel *looseText = nullptr;
    SalesGridCellEditor *mrp = nullptr;
    SalesGridCellEditor *discount = nullptr;
    SalesGridCellEditor *sellRate = nullptr;
    QLabel *gst = nullptr;
    QLabel *amount = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::weak_ptr<SalesGridData> m_parent;
    std::weak_ptr<SalesMultipleBatchGridData> m_batch;
    // An address for telling rows apart, which stays set after the batch is gone; compare it, but
    // read the data through batchRow.
    const SalesMultipleBatchGridData *m_key = nullptr;
    int m_rowNumber = 0;
    // The colours last applied; applyColours skips a call that repeats both.
    quint32 m_background = 1;
    quint32 m_text = 1;
};
