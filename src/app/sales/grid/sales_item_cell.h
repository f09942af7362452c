#pragma once

#include "sales/model/sales_item_search_model.h"

#include <QWidget>
#include <functional>

class QKeyEvent;
class QLineEdit;
class FocusHandle;
template <class T>
class CommonSearch;

// The item cell: the type-ahead search box over the tab's item suggestions.
// The suggestions come from the screen's own debounced search; the grid
// calls suggestionsArrived() when the tab's list changed. The box never
// takes the focus from the field.
class SalesItemCell : public QWidget {
    Q_OBJECT
public:
    // The offered suggestions for the field's present text (empty: no list).
    using SuggestionsFn = std::function<QList<SalesItemSearchModel>()>;

    explicit SalesItemCell(SuggestionsFn suggestions, QWidget *parent = nullptr);

    QLineEdit *field() const;
    CommonSearch<SalesItemSearchModel> *search() const { return m_search; }
    void bindTo(FocusHandle *handle);
    // The row's item text; the list follows a row cleared or loaded from the model.
    void setModelText(const QString &text);
    void setReadOnlyCell(bool readOnly);
    void suggestionsArrived();
    bool isListShown() const;
    // Keys the open list takes before the grid (highlight moves, choice, close).
    bool claimsKey(const QKeyEvent *event) const;

    // The entry that stands for creating a new SKU.
    static bool isCreateNewEntry(const SalesItemSearchModel &suggestion);
    static SalesItemSearchModel createNewEntry();

Q_SIGNALS:
    void textEdited(const QString &text);
    void suggestionChosen(const SalesItemSearchModel &suggestion);
    void createNewChosen();

private:
    CommonSearch<SalesItemSearchModel> *m_search = nullptr;
    FocusHandle *m_handle = nullptr;
};
