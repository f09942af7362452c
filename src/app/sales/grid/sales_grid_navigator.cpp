/*
 * Moves the keyboard focus between grid cells. Tracked editors send their key presses through
 * eventFilter to handleKeyEvent, which lists the cells afresh, finds the one holding the focus and
 * picks a target by sorted position or by row key. focusCell then has the target bound before it
 * reads its widget. The tracked set and the last focused editor are the state kept between keys;
 * an editor has to be tracked before its keys arrive here.
 */
#include "sales/grid/sales_grid_navigator.h"

#include "widgets/focus_handle.h"
#include "widgets/focus_helper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace {

// The keypad modifier is left out, so arrows from the numeric keypad count as unmodified.
constexpr Qt::KeyboardModifiers kMoveModifiers = Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

bool holdsFocus(const FocusHandle *node, const QWidget *focused)
{
    if (!node || !focused)
        return false;
    const QWidget *editor = node->widget();
    // Focus on a child inside the editor counts as focus on the cell.
    return editor && (editor == focused || editor->isAncestorOf(focused));
}

} // namespace

SalesGridNavigator::SalesGridNavigator(Config config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
}

QList<SalesGridCellRef> SalesGridNavigator::buildVisibleCellRefs()
{
    QList<SalesGridCellRef> cells = m_config.buildCells ? m_config.buildCells() : QList<SalesGridCellRef>();
    // Editors bound since the last key are picked up here; track ignores the ones it already has.
    for (const SalesGridCellRef &cell : cells)
        if (cell.focusNode && cell.focusNode->isBound())
            track(cell.focusNode->widget());
    return cells;
}

std::optional<SalesGridCellRef> SalesGridNavigator::currentCellRef(const QList<SalesGridCellRef> &cells) const
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return std::nullopt;
    for (const SalesGridCellRef &cell : cells)
        if (holdsFocus(cell.focusNode, focused))
            return cell;
    return std::nullopt;
}

// Sorts by row, then batch row, then column. An item row counts as child -1, so it comes before
// its own batch rows, which start at 0.
QList<SalesGridCellRef> SalesGridNavigator::orderedForTraversal(QList<SalesGridCellRef> cells)
{
    std::stable_sort(cells.begin(), cells.end(), [](const SalesGridCellRef &a, const SalesGridCellRef &b) {
        if (a.rowIndex != b.rowIndex)
            return a.rowIndex < b.rowIndex;
        const int childA = a.childIndex.value_or(-1);
        const int childB = b.childIndex.value_or(-1);
        if (childA != childB)
            return childA < childB;
        return a.col < b.col;
    });
    return cells;
}

QStringList SalesGridNavigator::rowOrder(const QList<SalesGridCellRef> &orderedCells)
{
    QStringList keys;
    for (const SalesGridCellRef &cell : orderedCells) {
        // Cells of one row are adjacent in traversal order.
        const QString key = cell.key();
        if (keys.isEmpty() || keys.constLast() != key)
            keys.append(key);
    }
    return keys;
}

std::optional<SalesGridCellRef> SalesGridNavigator::firstInRow(const QList<SalesGridCellRef> &orderedCells,
                                                               const QString &key)
{
    for (const SalesGridCellRef &cell : orderedCells)
        if (cell.canFocus && cell.key() == key)
            return cell;
    return std::nullopt;
}

bool SalesGridNavigator::isSearchCell(const SalesGridCellRef &cell) const
{
    return m_config.isSearchColumn && m_config.isSearchColumn(cell.col);
}

void SalesGridNavigator::focusCell(const SalesGridCellRef &cell, bool safely)
{
    if (!cell.focusNode)
        return;
    // Must run before widget() is read: a cell out of view may have no editor until it is bound.
    if (m_config.bindCell)
        m_config.bindCell(cell);
    QWidget *target = cell.focusNode->widget();
    if (!target)
        return;
    track(target);
    if (safely) {
        FocusHelper::requestFocusSafely(target);
        return;
    }
    FocusHelper::moveFocusToNode(QApplication::focusWidget(), target);
}

void SalesGridNavigator::focusFirst(const QList<SalesGridCellRef> &cells)
{
    for (const SalesGridCellRef &cell : orderedForTraversal(cells)) {
        if (cell.canFocus) {
            focusCell(cell, true);
            return;
        }
    }
}

// Walks the sorted cells in the given direction to the first one that may take focus. With no
// focused cell it starts at the first focusable one instead.
void SalesGridNavigator::moveHorizontal(int step)
{
    const QList<SalesGridCellRef> cells = buildVisibleCellRefs();
    if (cells.isEmpty())
        return;
    const std::optional<SalesGridCellRef> current = currentCellRef(cells);
    if (!current) {
        focusFirst(cells);
        return;
    }
    const QList<SalesGridCellRef> ordered = orderedForTraversal(cells);
    // The sorted copy may place the cell elsewhere than the built list did, so it is found again
    // by its handle.
    qsizetype at = -1;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).focusNode == current->focusNode) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    // No wrap-around: past either end the focus stays.
    for (qsizetype i = at + step; i >= 0 && i < ordered.size(); i += step) {
        // Applies to forward moves alone, so a cell skipped by Tab can still be reached with Left
        // or Shift+Tab. The comparison stays with the starting cell, not the last one passed.
        if (step > 0 && m_config.passOverOnNext && m_config.passOverOnNext(*current, ordered.at(i)))
            continue;
        if (ordered.at(i).canFocus) {
            focusCell(ordered.at(i));
            return;
        }
    }
}

void SalesGridNavigator::moveGridNext()
{
    moveHorizontal(1);
}

void SalesGridNavigator::moveGridPrev()
{
    moveHorizontal(-1);
}

// Moves by row key, so a batch row counts as a row of its own: below "p:0" may come "p:0:c:0" and
// then "p:1".
void SalesGridNavigator::moveGridVertical(bool down)
{
    const QList<SalesGridCellRef> cells = buildVisibleCellRefs();
    if (cells.isEmpty())
        return;
    const std::optional<SalesGridCellRef> current = currentCellRef(cells);
    if (!current)
        return;
    const QList<SalesGridCellRef> ordered = orderedForTraversal(cells);
    const QStringList keys = rowOrder(ordered);
    const qsizetype at = keys.indexOf(current->key());
    if (at < 0)
        return;
    if (!down && at == 0) {
        if (m_config.leaveUpward) {
            // The focus is dropped before the callback, which then decides where it goes. The
            // handle cannot be null, since currentCellRef matches no cell without one.
            if (QWidget *from = current->focusNode->widget())
                from->clearFocus();
            m_config.leaveUpward(*current);
        }
        return;
    }
    const qsizetype targetAt = at + (down ? 1 : -1);
    if (targetAt < 0 || targetAt >= keys.size())
        return;
    const QString &target = keys.at(targetAt);
    // The same column is preferred. If the target row lacks it or it may not take focus, the row's
    // first focusable cell is used below.
    for (const SalesGridCellRef &cell : cells) {
        if (cell.col == current->col && cell.canFocus && cell.key() == target) {
            focusCell(cell);
            return;
        }
    }
    if (const std::optional<SalesGridCellRef> first = firstInRow(ordered, target))
        focusCell(*first);
}

void SalesGridNavigator::handleGridEnter()
{
    const QList<SalesGridCellRef> cells = buildVisibleCellRefs();
    const std::optional<SalesGridCellRef> current = currentCellRef(cells);
    // Repeats the icon test of handleKeyEvent for callers that come here directly.
    if (current && current->isIcon)
        return;
    moveGridNext();
}

void SalesGridNavigator::restoreLastFocus()
{
    if (m_lastFocusedNode)
        FocusHelper::requestFocusSafely(m_lastFocusedNode);
}

void SalesGridNavigator::escape(const std::optional<SalesGridCellRef> &current)
{
    // Held as guarded pointers, because closing a page may destroy the editor or this navigator
    // before the answer arrives.
    QPointer<QWidget> remembered = current && current->focusNode ? current->focusNode->widget() : nullptr;
    if (!remembered)
        remembered = QApplication::focusWidget();
    QPointer<SalesGridNavigator> self(this);
    auto afterClose = [self, remembered](bool closed) {
        if (!self)
            return;
        if (!closed && remembered) {
            // Clearing first makes the request a real focus change even when the editor still
            // holds the focus.
            remembered->clearFocus();
            FocusHelper::requestFocusSafely(remembered);
            return;
        }
        self->restoreLastFocus();
    };
    if (m_config.closeTopPage)
        m_config.closeTopPage(afterClose);
    else
        afterClose(false);
}

// The order of the tests matters: plain arrows, then Ctrl, then Tab, then the remaining keys. True
// means the key is used up, which also holds for an arrow that found nowhere to go, so the editor
// does not move its caret.
bool SalesGridNavigator::handleKeyEvent(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    const bool plain = !(mods & (Qt::ControlModifier | kMoveModifiers));

    // The shortcut map: unmodified arrows move before anything else.
    if (plain) {
        switch (key) {
        case Qt::Key_Down:
            moveGridVertical(true);
            return true;
        case Qt::Key_Up:
            moveGridVertical(false);
            return true;
        case Qt::Key_Right:
            moveGridNext();
            return true;
        case Qt::Key_Left:
            moveGridPrev();
            return true;
        default:
            break;
        }
    }

    const QList<SalesGridCellRef> cells = buildVisibleCellRefs();
    const std::optional<SalesGridCellRef> current = currentCellRef(cells);
    const bool searchCell = current && isSearchCell(*current);
    const bool iconCell = current && current->isIcon;
    const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;

    // With ctrlPassesEveryKey off, just Ctrl+Tab is passed on here, and Ctrl with an arrow still
    // moves in the switch below.
    if (mods & Qt::ControlModifier) {
        if (m_config.ctrlPassesEveryKey || tab)
            return false;
    }
    // Shift+Tab may arrive as Backtab or as Tab with Shift, so both are accepted.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (mods & Qt::ShiftModifier))) {
        moveGridPrev();
        return true;
    }
    if (key == Qt::Key_Tab) {
        moveGridNext();
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (iconCell || searchCell || (mods & Qt::ShiftModifier))
            return false;
        if (current && m_config.enterLeftToCell && m_config.enterLeftToCell(*current))
            return false;
        handleGridEnter();
        return true;
    // Reached by arrows with a modifier, such as Shift+Right; the plain ones returned above.
    case Qt::Key_Right:
        moveGridNext();
        return true;
    case Qt::Key_Left:
        moveGridPrev();
        return true;
    case Qt::Key_Down:
        moveGridVertical(true);
        return true;
    case Qt::Key_Up:
        moveGridVertical(false);
        return true;
    case Qt::Key_Escape:
        if (searchCell)
            return false;
        escape(current);
        return true;
    default:
        return false;
    }
}

void SalesGridNavigator::track(QWidget *editor)
{
    // The set keeps the filter and the destroyed connection from being installed twice on one
    // editor.
    if (!editor || m_trackedFocusNodes.contains(editor))
        return;
    m_trackedFocusNodes.insert(editor);
    editor->installEventFilter(this);
    // The set holds raw addresses, so a destroyed editor has to leave it; a new widget at the same
    // address would otherwise count as tracked.
    connect(editor, &QObject::destroyed, this, [this](QObject *gone) { m_trackedFocusNodes.remove(gone); });
}

void SalesGridNavigator::untrack(QWidget *editor)
{
    if (!editor)
        return;
    if (m_trackedFocusNodes.remove(editor)) {
        editor->removeEventFilter(this);
        disconnect(editor, &QObject::destroyed, this, nullptr);
    }
    // Cleared even if the editor was not tracked, so a released row cannot get the focus back.
    if (m_lastFocusedNode == editor)
        m_lastFocusedNode = nullptr;
}

bool SalesGridNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Focus changes are recorded and passed on, so the editor still sees them.
        if (auto *widget = qobject_cast<QWidget *>(watched))
            m_lastFocusedNode = widget;
    } else if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // The cell is asked before the grid. Returning false lets the key reach the editor, while
        // true below stops it there.
        if (m_config.cellClaimsKey && widget && m_config.cellClaimsKey(widget, keyEvent))
            return false;
        if (handleKeyEvent(keyEvent)) {
            keyEvent->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
