#include "sales/grid/sales_grid_row_colours.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace SalesGridRowColours {

void applyText(QWidget *row, quint32 text)
{
    const QColor colour = QColor::fromRgba(text);
    QPalette palette = row->palette();
    // Labels draw with WindowText, line edits with Text; read-only cells are
    // disabled and keep the row's colour too.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, colour);
    // Cells show the row's own background, also when disabled.
    palette.setColor(QPalette::Base, Qt::transparent);
    row->setPalette(palette);
}

void paintBackground(QWidget *row, quint32 background)
{
    if ((background >> 24) == 0)
        return;
    QPainter painter(row);
    painter.fillRect(row->rect(), QColor::fromRgba(background));
}

} // namespace SalesGridRowColours
