#pragma once

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// The cells of an editable grid that the keyboard visits, in traversal order
// (rows ascending, within a row by column), and where Tab, Shift+Tab and the
// arrows go from a cell. Cell is a plain record with an int `row` and an
// enum `col`; whether a cell can take the focus now is asked of the grid.
template <class Cell>
class GridNavigationModel {
public:
    using CanFocus = std::function<bool(const Cell &)>;

    // Where a key sends the focus.
    struct Move {
        enum Kind { Stay, ToCell, ToAfterLast };
        Kind kind = Stay;
        int index = -1; // into cells(), for ToCell
    };

    GridNavigationModel() = default;
    // Cells must be in traversal order.
    explicit GridNavigationModel(std::vector<Cell> cells) : m_cells(std::move(cells)) {}

    const std::vector<Cell> &cells() const { return m_cells; }
    bool isEmpty() const { return m_cells.empty(); }

    // The position of the cell at (row, col); -1 when it is not a visited cell.
    int indexOf(int row, decltype(Cell::col) col) const
    {
        const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), std::make_pair(row, col),
                                         [](const Cell &c, const auto &key) {
                                             return c.row != key.first ? c.row < key.first : c.col < key.second;
                                         });
        if (it == m_cells.end() || it->row != row || it->col != col)
            return -1;
        return int(it - m_cells.begin());
    }

    // The first cell that can take the focus; -1 when none can.
    int first(const CanFocus &canFocus) const
    {
        for (int i = 0; i < int(m_cells.size()); ++i)
            if (canFocus(m_cells[size_t(i)]))
                return i;
        return -1;
    }

    // The first cell of a column, whether it can take the focus or not; -1 when there is none.
    int firstOfColumn(decltype(Cell::col) col) const
    {
        for (int i = 0; i < int(m_cells.size()); ++i)
            if (m_cells[size_t(i)].col == col)
                return i;
        return -1;
    }

    // The first cell of the row at or after `from` that can take the focus; -1 when none can.
    int firstInRow(int from, const CanFocus &canFocus) const
    {
        const int row = m_cells[size_t(from)].row;
        for (int i = rowStart(from); i < int(m_cells.size()) && m_cells[size_t(i)].row == row; ++i)
            if (canFocus(m_cells[size_t(i)]))
                return i;
        return -1;
    }

    // Tab: from no cell to the first; from the last to the stop after the grid;
    // else the next cell that can take the focus (none: stay).
    Move next(int current, const CanFocus &canFocus) const
    {
        if (m_cells.empty())
            return {};
        if (current < 0)
            return cellOrStay(first(canFocus));
        if (current == int(m_cells.size()) - 1)
            return {Move::ToAfterLast, -1};
        for (int i = current + 1; i < int(m_cells.size()); ++i)
            if (canFocus(m_cells[size_t(i)]))
                return {Move::ToCell, i};
        return {};
    }

    // Shift+Tab: the nearest earlier cell that can take the focus; no wrap-around.
    Move previous(int current, const CanFocus &canFocus) const
    {
        if (m_cells.empty())
            return {};
        if (current < 0)
            return cellOrStay(first(canFocus));
        for (int i = current - 1; i >= 0; --i)
            if (canFocus(m_cells[size_t(i)]))
                return {Move::ToCell, i};
        return {};
    }

    // Arrow Down or Up: the same column of the next or previous row, else that row's
    // first cell that can take the focus; down from the last row to the stop after
    // the grid, up from the first row nowhere.
    Move vertical(int current, bool down, const CanFocus &canFocus) const
    {
        if (m_cells.empty() || current < 0)
            return {};
        const auto col = m_cells[size_t(current)].col;
        int target = -1;
        if (down) {
            const int end = rowEnd(current);
            if (end >= int(m_cells.size()))
                return {Move::ToAfterLast, -1};
            target = end;
        } else {
            const int start = rowStart(current);
            if (start == 0)
                return {};
            target = rowStart(start - 1);
        }
        const int same = indexOf(m_cells[size_t(target)].row, col);
        if (same >= 0 && canFocus(m_cells[size_t(same)]))
            return {Move::ToCell, same};
        return cellOrStay(firstInRow(target, canFocus));
    }

    // The last cell, whether it can take the focus or not; -1 when there is none.
    int last() const { return int(m_cells.size()) - 1; }

private:
    static Move cellOrStay(int index) { return index < 0 ? Move{} : Move{Move::ToCell, index}; }

    int rowStart(int index) const
    {
        const int row = m_cells[size_t(index)].row;
        const auto it = std::lower_bound(m_cells.begin(), m_cells.begin() + index, row,
                                         [](const Cell &c, int r) { return c.row < r; });
        return int(it - m_cells.begin());
    }
    int rowEnd(int index) const
    {
        const int row = m_cells[size_t(index)].row;
        const auto it = std::upper_bound(m_cells.begin() + index, m_cells.end(), row,
                                         [](int r, const Cell &c) { return r < c.row; });
        return int(it - m_cells.begin());
    }

    std::vector<Cell> m_cells;
};
