#pragma once

#include "core/models/sort_state.h"
#include "widgets/app_icons.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;
class ColumnOptionsModal;
class DropdownLayer;

// What one column offers and the caller's handling of each choice.
struct ColumnHeaderParams {
    QWidget *label = nullptr; // the column title as the caller styles it; taken over
    bool isSortable = false;
    bool isFilterable = false;
    bool isSearchable = false;
    SortState initialSortState = SortState::none;
    std::function<void()> onClearSort;
    std::function<void()> onSortAscending;
    std::function<void()> onSortDescending;
    std::optional<QStringList> filterOptions;
    std::function<void(const QStringList &)> onFilterApply;
    std::function<void(const QString &)> onSearch;
};

// Header cell of one column: the title, a sort indicator that cycles
// none → ascending → descending → none, and a menu button. The cell keeps its
// own sort state and applied filter values; the caller sorts and filters.
class ColumnHeaderOptions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 200;

    explicit ColumnHeaderOptions(ColumnHeaderParams params, QWidget *parent = nullptr);
    ~ColumnHeaderOptions() override;

    SortState sortState() const { return m_sortState; }
    bool isSortActive() const { return m_sortActive; }
    QStringList appliedFilterValues() const { return m_applied; }

    QWidget *label() const { return m_label; }
    QToolButton *sortIndicator() const { return m_sortButton; }
    QToolButton *menuButton() const { return m_menuButton; }
    // The open menu, if any.
    ColumnOptionsModal *menu() const;
    DropdownLayer *menuLayer() const;

    // The indicator as drawn now.
    AppIcons::Kind sortIconKind() const;
    int sortIconSize() const;
    QColor sortColor() const;

    // The filter choices the next menu offers (a table's new load).
    void setFilterOptions(std::optional<QStringList> options) { m_params.filterOptions = std::move(options); }

    void handleSortTap();
    void handleSortFromModal(SortState state);
    void handleFilterApply(const QStringList &values);
    void showCustomMenu();
    void closeMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSortCallback(SortState state);
    void updateIndicator();

    ColumnHeaderParams m_params;
    SortState m_sortState;
    bool m_sortActive = false;
    QStringList m_applied;
    QWidget *m_label = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    QPointer<DropdownLayer> m_layer;
    QPointer<ColumnOptionsModal> m_menu;
};
