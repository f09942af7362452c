/*
 * Computes each row's place from its slot number alone, so slots without a widget still take up
 * height. The slot count sets the total height, while the entries, kept in the order they were
 * added, hold the widgets and their slots. The two are independent: placing or taking a widget
 * leaves the slot count alone, so the caller sets it with setSlotCount. Changes invalidate the
 * layout, and the next setGeometry puts the entries in place.
 */
#include "sales/grid/pitch_rows_layout.h"

#include <QWidget>
#include <algorithm>

PitchRowsLayout::PitchRowsLayout(QWidget *parent) : QLayout(parent) {}

PitchRowsLayout::~PitchRowsLayout()
{
    // The layout owns the items, not the widgets in them, which belong to their parent widget.
    for (const Entry &entry : std::as_const(m_entries))
        delete entry.item;
}

void PitchRowsLayout::setRowHeight(int height)
{
    if (m_rowHeight == height)
        return;
    m_rowHeight = height;
    invalidate();
}

void PitchRowsLayout::setSlotCount(int count)
{
    if (m_slotCount == count)
        return;
    m_slotCount = std::max(0, count);
    invalidate();
}

void PitchRowsLayout::placeWidget(QWidget *widget, int slot)
{
    if (!widget)
        return;
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [widget](const Entry &e) { return e.item->widget() == widget; });
    if (found == m_entries.end()) {
        addChildWidget(widget);
        m_entries.append(Entry{new QWidgetItem(widget), slot});
        found = m_entries.end() - 1;
    } else {
        found->slot = slot;
    }
    // In place at once, so that scrolling to a row just made finds it where it shows.
    if (!geometry().isNull())
        found->item->setGeometry(slotRect(slot));
    // Comes after the placing, because invalidating clears the geometry that slotRect reads.
    // Without a geometry the slot is just recorded, and setGeometry places the widget later.
    invalidate();
}

int PitchRowsLayout::slotOf(const QWidget *widget) const
{
    for (const Entry &entry : m_entries)
        if (entry.item->widget() == widget)
            return entry.slot;
    return -1;
}

QRect PitchRowsLayout::slotRect(int slot) const
{
    return slotRectIn(contentsRect(), slot);
}

// With a row height of 30 and a spacing of 2 the pitch is 32, so slot 3 starts 96 below the top of
// the area and is 30 high.
QRect PitchRowsLayout::slotRectIn(const QRect &area, int slot) const
{
    return QRect(area.x(), area.y() + slot * pitch(), area.width(), m_rowHeight);
}

void PitchRowsLayout::addItem(QLayoutItem *item)
{
    // Taken as the next row.
    m_entries.append(Entry{item, m_slotCount});
    m_slotCount += 1;
    invalidate();
}

QLayoutItem *PitchRowsLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

// The caller takes over the item. Later entries move down one index but keep their slots, so no
// row shifts on screen.
QLayoutItem *PitchRowsLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

int PitchRowsLayout::count() const
{
    return int(m_entries.size());
}

// Hidden widgets count as empty and are left out. Rows without a widget add nothing, so the
// minimum width can change as rows are made.
int PitchRowsLayout::widestMinimum() const
{
    int widest = 0;
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            widest = std::max(widest, entry.item->minimumSize().width());
    return widest;
}

QSize PitchRowsLayout::sizeHint() const
{
    return minimumSize();
}

QSize PitchRowsLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // The last row has no spacing after it: 3 slots at a pitch of 32 with a spacing of 2 need 94,
    // not 96.
    const int rows = m_slotCount > 0 ? m_slotCount * pitch() - spacing() : 0;
    return QSize(widestMinimum() + margins.left() + margins.right(), rows + margins.top() + margins.bottom());
}

Qt::Orientations PitchRowsLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

void PitchRowsLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // The area read once: a row resized below may invalidate this layout,
    // which forgets its geometry until the next pass.
    const QRect area = contentsRect();
    // Iterates over a copy, so a change to the entries while a row is resized does not disturb the
    // loop.
    const QList<Entry> entries = m_entries;
    for (const Entry &entry : entries)
        entry.item->setGeometry(slotRectIn(area, entry.slot));
}
