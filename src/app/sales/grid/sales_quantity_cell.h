#pragma once

#include <QWidget>

class SalesGridCellEditor;

// The quantity cell: packs and loose units side by side, digits only,
// parted by a thin grey line.
class SalesQuantityCell : public QWidget {
    Q_OBJECT
public:
    explicit SalesQuantityCell(QWidget *parent = nullptr);

    SalesGridCellEditor *bulk() const { return m_bulk; }
    SalesGridCellEditor *loose() const { return m_loose; }

private:
    SalesGridCellEditor *m_bulk = nullptr;
    SalesGridCellEditor *m_loose = nullptr;
};
