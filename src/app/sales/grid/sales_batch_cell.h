#pragma once

#include "sales/model/sales_inventory_item_data.h"

#include <QWidget>
#include <functional>

class QKeyEvent;
class QLineEdit;
class FocusHandle;
template <class T>
class CommonSearch;

// The batch cell: free text (a batch typed by hand makes a manual sale)
// with the row's sellable batches offered below it.
class SalesBatchCell : public QWidget {
    Q_OBJECT
public:
    // The batches offered for the field's present text (empty: no list).
    using SuggestionsFn = std::function<QList<SalesInventoryItemData>()>;

    explicit SalesBatchCell(SuggestionsFn suggestions, QWidget *parent = nullptr);

    QLineEdit *field() const;
    CommonSearch<SalesInventoryItemData> *search() const { return m_search; }
    void bindTo(FocusHandle *handle);
    // The row's batch text.
    void setModelText(const QString &text);
    void setReadOnlyCell(bool readOnly);
    // The row's batches changed: offer them again for the present text.
    void suggestionsArrived();
    bool isListShown() const;
    // Keys the open list takes before the grid (highlight moves, choice, close).
    bool claimsKey(const QKeyEvent *event) const;

    // The offered batch's line: batch number, expiry and stock.
    static QString optionLabel(const SalesInventoryItemData &batch);

Q_SIGNALS:
    void textEdited(const QString &text);
    void suggestionChosen(const SalesInventoryItemData &suggestion);

private:
    CommonSearch<SalesInventoryItemData> *m_search = nullptr;
    FocusHandle *m_handle = nullptr;
};
