#pragma once

#include "sales/grid/sales_grid_cell_ref.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QKeyEvent;

// The keyboard navigation of a bill grid: on every key-down in a cell it
// lists the visible cells afresh from the tab's state, finds the focused one
// and moves to the next, previous, upper or lower cell. A grid supplies its
// cell list, the columns that are search cells and its key exceptions.
class SalesGridNavigator : public QObject {
    Q_OBJECT
public:
    struct Config {
        // The visible cells, each with its focusability set (_buildVisibleCellRefs).
        std::function<QList<SalesGridCellRef>()> buildCells;
        // Scrolls the cell's row into view and binds its editor to the
        // cell's handle, so a row out of view can take the focus.
        std::function<void(const SalesGridCellRef &)> bindCell;
        // Columns whose own field handles Enter and Esc (item and batch cells).
        std::function<bool(int col)> isSearchColumn;
        // Further cells where Enter is left to the cell (compact pay-mode radios).
        std::function<bool(const SalesGridCellRef &)> enterLeftToCell;
        // Main grid: any key with Ctrl is passed on. Compact grid: only Ctrl+Tab.
        bool ctrlPassesEveryKey = true;
        // ArrowUp on the first row; unset, nothing happens.
        std::function<void(const SalesGridCellRef &from)> leaveUpward;
        // Esc: asks to close the top page; the callback says whether a page closed.
        std::function<void(std::function<void(bool closed)>)> closeTopPage;
        // Keys a cell keeps for its own handling before the grid's (an open
        // suggestion list): the grid then leaves the event to the cell.
        std::function<bool(QWidget *editor, QKeyEvent *event)> cellClaimsKey;
        // Cells a forward move passes over from the given cell (the expiry
        // a batch brings with it); unset, none.
        std::function<bool(const SalesGridCellRef &from, const SalesGridCellRef &to)> passOverOnNext;
    };

    explicit SalesGridNavigator(Config config, QObject *parent = nullptr);

    // The grid's key handling, for one key event in a cell; true when handled.
    bool handleKeyEvent(QKeyEvent *event);

    QList<SalesGridCellRef> buildVisibleCellRefs();
    std::optional<SalesGridCellRef> currentCellRef(const QList<SalesGridCellRef> &cells) const;
    static QList<SalesGridCellRef> orderedForTraversal(QList<SalesGridCellRef> cells);
    static QStringList rowOrder(const QList<SalesGridCellRef> &orderedCells);
    static std::optional<SalesGridCellRef> firstInRow(const QList<SalesGridCellRef> &orderedCells,
                                                      const QString &key);

    void moveGridNext();
    void moveGridPrev();
    void moveGridVertical(bool down);
    void handleGridEnter();
    void focusFirst(const QList<SalesGridCellRef> &cells);
    void restoreLastFocus();

    // Editors bound to cell handles get the grid's key and focus tracking.
    void track(QWidget *editor);
    // A released row's editor: no longer tracked, never restored.
    void untrack(QWidget *editor);
    bool isTracked(const QWidget *editor) const { return m_trackedFocusNodes.contains(editor); }
    QWidget *lastFocusedNode() const { return m_lastFocusedNode.data(); }

    // Binds the cell's editor if needed and moves the focus there.
    void focusCell(const SalesGridCellRef &cell, bool safely = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveHorizontal(int step);
    bool isSearchCell(const SalesGridCellRef &cell) const;
    void escape(const std::optional<SalesGridCellRef> &current);

    Config m_config;
    QSet<const QObject *> m_trackedFocusNodes;
    QPointer<QWidget> m_lastFocusedNode;
};
