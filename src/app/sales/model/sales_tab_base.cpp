/*
 * Gives a new tab its first empty row, and disposes rows before dropping them, both on trimming
 * and on destruction.
 */
#include "sales/model/sales_tab_base.h"

SalesTabBase::SalesTabBase(QString label) : tabLabel(std::move(label))
{
    itemsList.append(std::make_shared<SalesGridData>());
}

SalesTabBase::~SalesTabBase()
{
    for (const std::shared_ptr<SalesGridData> &row : itemsList)
        row->dispose();
}

void SalesTabBase::removeRowsAfterFirst()
{
    while (itemsList.size() > 1) {
        itemsList.last()->dispose();
        itemsList.removeLast();
    }
}
