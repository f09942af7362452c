#pragma once

#include "sales/grid/sales_search_cell.h"
#include "sales/model/sales_inventory_item_data.h"

#include <functional>

template <class T>
class CommonSearch;

// The batch cell: free text (a batch typed by hand makes a manual sale)
// with the row's sellable batches offered below it.
class SalesBatchCell : public SalesSearchCell {
    Q_OBJECT
public:
    // The batches offered for the field's present text (empty: no list).
    using SuggestionsFn = std::function<QList<SalesInventoryItemData>()>;

    explicit SalesBatchCell(SuggestionsFn suggestions, QWidget *parent = nullptr);

    CommonSearch<SalesInventoryItemData> *search() const { return m_search; }

    // The offered batch's line: batch number, expiry and stock.
    static QString optionLabel(const SalesInventoryItemData &batch);

Q_SIGNALS:
    void suggestionChosen(const SalesInventoryItemData &suggestion);

private:
    CommonSearch<SalesInventoryItemData> *m_search = nullptr;
};
