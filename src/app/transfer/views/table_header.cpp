/*
 * Lays out the transfer grid's columns and builds the header on top of them. Every line passed
 * through addCells gets the same stretch factors, which is what keeps the columns aligned. The
 * header's tick box and delete button pass their clicks to the provider, and refresh() copies the
 * provider's state back into the box. The header does not subscribe to the provider, so its owner
 * has to call refresh() after a change.
 */
#include "transfer/views/table_header.h"

#include "transfer/controllers/transfer_inventory_provider.h"
#include "transfer/views/transfer_controls.h"

#include <QHBoxLayout>
#include <QLabel>

namespace TransferGridColumns {

QString title(int column)
{
    // The entries follow the Column enum by position, with empty titles for the columns that hold
    // only controls.
    static const QStringList titles{QString(),
                                    QStringLiteral("#"),
                                    QStringLiteral("Item"),
                                    QStringLiteral("Pack"),
                                    QStringLiteral("Batch"),
                                    QStringLiteral("Expiry"),
                                    QStringLiteral("Qty"),
                                    QStringLiteral("MRP"),
                                    QStringLiteral("Eff. P. Price"),
                                    QStringLiteral("Amount"),
                                    QString(),
                                    QString()};
    // A column outside the list gives an empty title.
    return titles.value(column);
}

int stretch(int column)
{
    // The factors add up to 33, so Item with 8 gets about a quarter of the spare width. A new
    // column needs its value here, since a missing one would silently be 0.
    static const int stretches[Count] = {1, 1, 8, 3, 4, 2, 4, 2, 3, 3, 1, 1};
    return column >= 0 && column < Count ? stretches[column] : 1;
}

void addCells(QHBoxLayout *layout, const QList<QWidget *> &cells)
{
    for (int column = 0; column < Count; ++column) {
        // A list shorter than Count yields null here as well, so its last columns stay empty.
        QWidget *cell = cells.value(column);
        if (!cell) {
            // The blank widget takes up the column's share; without it the cells after it would
            // move to the left.
            cell = new QWidget;
            cell->setFocusPolicy(Qt::NoFocus);
        }
        cell->setMinimumWidth(0);
        layout->addWidget(cell, stretch(column));
    }
}

} // namespace TransferGridColumns

TableHeader::TableHeader(TransferInventoryProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("transferTableHeader"));
    // A plain QWidget subclass paints its style sheet background only with this attribute. The id
    // in the selector keeps the grey off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#transferTableHeader { background: #eeeeee; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    m_check = new CustomCheckbox(false, [this](bool value) { m_provider.updateHeaderCheckbox(value); }, this);
    m_check->setObjectName(QStringLiteral("headerCheckbox"));
    m_delete = new DeleteIconButton([this] { m_provider.removeSelectedItems(); }, 18, this);
    m_delete->setObjectName(QStringLiteral("headerDelete"));
    QList<QWidget *> cells;
    for (int column = 0; column < TransferGridColumns::Count; ++column) {
        // The controls go in at their own column numbers, because addCells places cells by
        // position alone.
        if (column == TransferGridColumns::Check)
            cells.append(m_check);
        else if (column == TransferGridColumns::Remove)
            cells.append(m_delete);
        else {
            auto *label = new QLabel(TransferGridColumns::title(column), this);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            cells.append(label);
        }
    }
    TransferGridColumns::addCells(row, cells);
    refresh();
}

void TableHeader::refresh()
{
    m_check->setValue(m_provider.isHeaderChecked);
}
