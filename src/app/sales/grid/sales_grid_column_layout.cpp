/*
 * Lays widgets side by side in columns whose widths come from a fixed stretch table. setGeometry
 * gets the column edges from columnSpans and gives the i-th span to the i-th item, so the order of
 * adding is the column order. The layout owns the items in m_items until takeAt hands one back to
 * its caller.
 */
#include "sales/grid/sales_grid_column_layout.h"

#include "sales/grid/sales_grid_columns.h"

#include <algorithm>
#include <numeric>

SalesGridColumnLayout::SalesGridColumnLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

SalesGridColumnLayout::~SalesGridColumnLayout()
{
    // Relies on takeAt answering null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// With 872 pixels and spacing 2, eleven gaps take 22 and leave room 850. The stretches sum to 85,
// so the first column is {0, 40} and the second {42, 150}.
QList<std::pair<int, int>> SalesGridColumnLayout::columnSpans(int width, int spacing)
{
    const int columns = int(kSalesGridColumnStretch.size());
    const int total = std::accumulate(kSalesGridColumnStretch.begin(), kSalesGridColumnStretch.end(), 0);
    const int room = std::max(0, width - spacing * (columns - 1));
    QList<std::pair<int, int>> spans;
    spans.reserve(columns);
    // Each edge is rounded from the running stretch, so the widths add up to the room exactly.
    int stretchBefore = 0;
    for (int i = 0; i < columns; ++i) {
        const int start = room * stretchBefore / total;
        stretchBefore += kSalesGridColumnStretch.at(i);
        const int end = room * stretchBefore / total;
        spans.append({start + i * spacing, end - start});
    }
    return spans;
}

void SalesGridColumnLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *SalesGridColumnLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *SalesGridColumnLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int SalesGridColumnLayout::count() const
{
    return int(m_items.size());
}

QSize SalesGridColumnLayout::sizeHint() const
{
    int height = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->sizeHint().height());
    const QMargins m = contentsMargins();
    // The width hint is just the margins, so a wide cell text cannot push the columns apart.
    return {m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize SalesGridColumnLayout::minimumSize() const
{
    int height = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->minimumSize().height());
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), height + m.top() + m.bottom()};
}

Qt::Orientations SalesGridColumnLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

void SalesGridColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<std::pair<int, int>> spans = columnSpans(area.width(), spacing());
    // Items past the last column get no geometry.
    for (int i = 0; i < m_items.size() && i < spans.size(); ++i) {
        const auto [left, width] = spans.at(i);
        m_items.at(i)->setGeometry(QRect(area.left() + left, area.top(), width, area.height()));
    }
}
