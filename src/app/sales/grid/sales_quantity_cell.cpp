/*
 * Gives the two digit editors equal stretch, so they split whatever width the row sets for the
 * cell while the divider keeps its own; binding, filling and reading them is left to the users of
 * bulk() and loose().
 */
#include "sales/grid/sales_quantity_cell.h"

#include "sales/grid/sales_grid_cell_editor.h"

#include <QFrame>
#include <QHBoxLayout>

SalesQuantityCell::SalesQuantityCell(QWidget *parent)
    : QWidget(parent),
      m_bulk(new SalesGridCellEditor(GridCellFilter::Kind::Digits)),
      m_loose(new SalesGridCellEditor(GridCellFilter::Kind::Digits))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dividerPalette = divider->palette();
    // A plain frame line is drawn in the WindowText colour, so the grey goes on that role.
    dividerPalette.setColor(QPalette::WindowText, QColor(0xBD, 0xBD, 0xBD));
    divider->setPalette(dividerPalette);
    m_bulk->setObjectName(QStringLiteral("quantityBulk"));
    m_loose->setObjectName(QStringLiteral("quantityLoose"));
    m_bulk->setAlignment(Qt::AlignCenter);
    m_loose->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bulk, 1);
    layout->addWidget(divider);
    layout->addWidget(m_loose, 1);
}
