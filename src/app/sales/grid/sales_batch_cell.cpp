/*
 * Feeds the row's batches to a CommonSearch under the cell's field and passes the choice on as
 * suggestionChosen. The list comes from the suggestions callback each time the search asks for
 * options; the search text it hands over is not used, and a missing callback gives an empty list.
 */
#include "sales/grid/sales_batch_cell.h"

#include "widgets/focus_handle.h"
#include "widgets/search/common_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Never offered: a batch list has no create entry.
SalesInventoryItemData unusedCreateOption()
{
    SalesInventoryItemData option;
    option.inventoryID = QStringLiteral("\x01");
    return option;
}

// Wraps a list already at hand as the task the search expects. Taken by value, so the coroutine
// frame holds its own list.
QCoro::Task<QList<SalesInventoryItemData>> readyOptions(QList<SalesInventoryItemData> options)
{
    co_return options;
}

} // namespace

SalesBatchCell::SalesBatchCell(SuggestionsFn suggestions, QWidget *parent) : SalesSearchCell(parent)
{
    QPointer<SalesBatchCell> self(this);
    m_search = new CommonSearch<SalesInventoryItemData>(
        [suggestions](QString) { return readyOptions(suggestions ? suggestions() : QList<SalesInventoryItemData>()); },
        [](const SalesInventoryItemData &option) { return option.batchNo; },
        [self](const SalesInventoryItemData &option) {
            if (!self)
                return;
            Q_EMIT self->suggestionChosen(option);
        },
        unusedCreateOption(), {}, {}, this);
    attachSearch(m_search);
}


QString SalesBatchCell::optionLabel(const SalesInventoryItemData &batch)
{
    return batch.batchNo + QStringLiteral("  ") + batch.expiry;
}
