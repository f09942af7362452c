#pragma once

#include <QStringList>
#include <QWidget>

class CustomCheckbox;
class DeleteIconButton;
class QHBoxLayout;
class TransferInventoryProvider;

// The transfer grid's columns, one table for the header, the rows and the batch lines.
namespace TransferGridColumns {
enum Column { Check, Number, Item, Pack, Batch, Expiry, Quantity, Mrp, EffPrice, Amount, Expand, Remove, Count };
QString title(int column);
int stretch(int column);
// Puts each cell into its column; a null cell leaves its column empty.
void addCells(QHBoxLayout *layout, const QList<QWidget *> &cells);
} // namespace TransferGridColumns

// The column titles on a light grey band, with the tick-all box and the delete of the ticked rows.
class TableHeader : public QWidget {
    Q_OBJECT
public:
    explicit TableHeader(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    void refresh();

    CustomCheckbox *headerCheckbox() const { return m_check; }
    DeleteIconButton *deleteButton() const { return m_delete; }

private:
    TransferInventoryProvider &m_provider;
    CustomCheckbox *m_check = nullptr;
    DeleteIconButton *m_delete = nullptr;
};
