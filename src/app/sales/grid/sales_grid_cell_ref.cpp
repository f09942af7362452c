/*
 * Builds the text key that tells one table row from another, column excluded.
 */
#include "sales/grid/sales_grid_cell_ref.h"

QString SalesGridCellRef::key() const
{
    QString text = QStringLiteral("p:") + QString::number(rowIndex);
    if (childIndex)
        text += QStringLiteral(":c:") + QString::number(*childIndex);
    return text;
}
