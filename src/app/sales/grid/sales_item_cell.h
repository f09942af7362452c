#pragma once

#include "sales/grid/sales_search_cell.h"
#include "sales/model/sales_item_search_model.h"

#include <functional>

template <class T>
class CommonSearch;

// The item cell: the type-ahead search box over the tab's item suggestions.
// The suggestions come from the screen's own debounced search; the grid
// calls suggestionsArrived() when the tab's list changed. The box never
// takes the focus from the field.
class SalesItemCell : public SalesSearchCell {
    Q_OBJECT
public:
    // The offered suggestions for the field's present text (empty: no list).
    using SuggestionsFn = std::function<QList<SalesItemSearchModel>()>;

    explicit SalesItemCell(SuggestionsFn suggestions, QWidget *parent = nullptr);

    CommonSearch<SalesItemSearchModel> *search() const { return m_search; }

    // The entry that stands for creating a new SKU.
    static bool isCreateNewEntry(const SalesItemSearchModel &suggestion);
    static SalesItemSearchModel createNewEntry();

Q_SIGNALS:
    void suggestionChosen(const SalesItemSearchModel &suggestion);
    void createNewChosen();

private:
    CommonSearch<SalesItemSearchModel> *m_search = nullptr;
};
