#pragma once

#include "core/models/sort_state.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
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
// It filters nothing itself: every choice goes to a callback, then onClose.
class ColumnOptionsModal : public QWidget {
    Q_OBJECT
public:
    explicit ColumnOptionsModal(ColumnOptionsModalParams params, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The row of a sort choice; null when not listed ("Clear Sorting" while unsorted).
    QWidget *sortOption(SortState state) const;
    QStringList sortOptionLabels() const;
    QList<QCheckBox *> filterBoxes() const { return m_boxes; }
    QLabel *filterHeading() const { return m_filterHeading; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *clearButton() const { return m_clear; }
    // Ticked values in the order they were ticked (the applied ones first).
    QStringList tickedValues() const { return m_ticked; }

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
    void close();

    ColumnOptionsModalParams m_params;
    QLineEdit *m_search = nullptr;
    QMap<int, QWidget *> m_sortRows;
    QStringList m_sortLabels;
    QLabel *m_filterHeading = nullptr;
    QList<QCheckBox *> m_boxes;
    QStringList m_ticked;
    QWidget *m_filterButtons = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_clear = nullptr;
    bool m_closed = false;
};
