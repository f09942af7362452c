#pragma once

#include "core/models/sort_state.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class FilterValuesModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

// What a column menu offers and where its choices go; set by the header each
// time the menu opens.
struct ColumnOptionsModalParams {
    bool showSort = false;
    bool showFilter = false;
    bool showSearch = false;
    SortState currentSortState = SortState::none;
    std::optional<QStringList> filterOptions;
    QStringList initialSelection;
    std::function<void(SortState)> onSort;
    std::function<void(const QStringList &)> onFilterApply;
    std::function<void(const QString &)> onSearch;
    std::function<void()> onClose;
};

// The column menu: Search, Sort and Filter sections, each only when offered.
// It filters no rows itself: every choice goes to a callback, then onClose.
// The filter values are a checkable list (arrows move, Space or a click
// toggles) that narrows to the values containing the search text.
class ColumnOptionsModal : public QWidget {
    Q_OBJECT
public:
    explicit ColumnOptionsModal(ColumnOptionsModalParams params, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The row of a sort choice; null when not listed ("Clear Sorting" while unsorted).
    QWidget *sortOption(SortState state) const;
    QStringList sortOptionLabels() const;
    // The filter values; null without a Filter section.
    QListView *filterList() const { return m_list; }
    FilterValuesModel *filterModel() const { return m_model; }
    QLabel *filterHeading() const { return m_filterHeading; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *clearButton() const { return m_clear; }
    // Ticked values in the order they were ticked (the applied ones first).
    QStringList tickedValues() const;

    void chooseSort(SortState state);
    void setTicked(const QString &value, bool ticked);
    void clearTicked();
    void apply();
    void submitSearch();

Q_SIGNALS:
    // Sections grew or shrank (the filter buttons came or went).
    void contentResized();

private:
    void updateFilterButtons();
    void fitFilterList();
    void close();

    ColumnOptionsModalParams m_params;
    QLineEdit *m_search = nullptr;
    QMap<int, QWidget *> m_sortRows;
    QStringList m_sortLabels;
    QLabel *m_filterHeading = nullptr;
    QListView *m_list = nullptr;
    FilterValuesModel *m_model = nullptr;
    QWidget *m_filterButtons = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_clear = nullptr;
    bool m_closed = false;
};
