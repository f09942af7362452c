/*
 * Lays out and paints a ruled grid of text cells whose column widths are shared out from the
 * widest text in each column. The constructor turns the header and row texts into nodes once, and
 * these do not change afterwards. Measuring at a given width fills the column widths, header
 * height and row heights, which the size queries and the painting then read, so each of them calls
 * measure first. Painting draws the header, then a range of rows, advancing by the measured
 * heights, so partHeight and paintRows must keep adding up the same parts.
 */
#include "printing/layout/layout_table.h"

#include "printing/layout/layout_context.h"

#include <algorithm>
#include <cmath>

LayoutTable::LayoutTable(QList<TableColumn> columns, const QList<QStringList> &rows, const TableStyle &style)
    : m_columns(std::move(columns))
    , m_style(style)
{
    // Read through m_columns, since the parameter was moved from in the initialiser list.
    for (const TableColumn &column : std::as_const(m_columns))
        m_header.push_back(layout::text(column.header, m_style.headerFont, {.align = column.align}));
    m_cells.reserve(rows.size());
    for (const QStringList &row : rows) {
        std::vector<LayoutNodePtr> cells;
        cells.reserve(m_columns.size());
        // Runs over the columns, not the row's texts: a short row is filled up with empty cells
        // and surplus texts are dropped. Every row thus has one cell per column, which the
        // indexing in measure relies on.
        for (int c = 0; c < m_columns.size(); ++c)
            cells.push_back(layout::text(row.value(c), m_style.cellFont, {.align = m_columns[c].align}));
        m_cells.push_back(std::move(cells));
    }
}

// Fills the mutable layout fields for one width and does nothing when that width was the last one
// measured. The starting value of -1 makes the first call with a real width do the work.
void LayoutTable::measure(const LayoutContext &context, double width) const
{
    if (std::abs(width - m_measuredWidth) < 1e-6)
        return;
    m_measuredWidth = width;
    const double chrome = 2 * m_style.padding;
    // The width each column would take unwrapped, with padding on both sides and one rule.
    std::vector<double> natural(m_columns.size(), 0.0);
    for (size_t c = 0; c < natural.size(); ++c) {
        natural[c] = m_header[c]->naturalWidth(context);
        for (const auto &cells : m_cells)
            natural[c] = std::max(natural[c], cells[c]->naturalWidth(context));
        natural[c] += chrome + m_style.ruleWidth;
    }
    double total = 0;
    for (double w : natural)
        total += w;
    m_widths.assign(natural.size(), 0.0);
    // Scales the natural widths to fill the table exactly, whether that stretches or shrinks them:
    // columns of 100 and 50 in a width of 300 become 200 and 100. With no natural width at all,
    // the columns share the width equally.
    for (size_t c = 0; c < natural.size(); ++c)
        m_widths[c] = total > 0 ? natural[c] * width / total : width / natural.size();
    // Heights come after the widths, because the wrapping of a cell depends on its final column
    // width.
    m_headerHeight = rowHeightOf(context, m_widths, m_header);
    m_rowHeights.clear();
    m_rowHeights.reserve(m_cells.size());
    for (const auto &cells : m_cells)
        m_rowHeights.push_back(rowHeightOf(context, m_widths, cells));
}

// The tallest cell sets the row's height. One rule is counted, the top one: with padding 5 and
// rule 1, a text 12 high gives 12 + 10 + 1 = 23, unless minRowHeight is larger.
double LayoutTable::rowHeightOf(const LayoutContext &context, const std::vector<double> &widths,
                                const std::vector<LayoutNodePtr> &cells) const
{
    double height = 0;
    for (size_t c = 0; c < cells.size(); ++c)
        height = std::max(height, cells[c]->heightFor(context, std::max(0.0, widths[c] - 2 * m_style.padding - m_style.ruleWidth)));
    return std::max(m_style.minRowHeight, height + 2 * m_style.padding + m_style.ruleWidth);
}

std::vector<double> LayoutTable::columnWidths(const LayoutContext &context, double width) const
{
    measure(context, width);
    return m_widths;
}

double LayoutTable::headerHeight(const LayoutContext &context, double width) const
{
    measure(context, width);
    return m_headerHeight;
}

double LayoutTable::rowHeight(const LayoutContext &context, double width, int row) const
{
    measure(context, width);
    // Throws std::out_of_range for a row that does not exist.
    return m_rowHeights.at(row);
}

// An empty range still gives the header and the closing rule.
double LayoutTable::partHeight(const LayoutContext &context, double width, int first, int end) const
{
    measure(context, width);
    double height = m_headerHeight;
    for (int r = first; r < end; ++r)
        height += m_rowHeights.at(r);
    // The closing rule under the last row.
    return height + m_style.ruleWidth;
}

// Adds up the same column widths as measure does before scaling, so a table given exactly this
// width keeps every column at its natural size.
double LayoutTable::naturalWidth(const LayoutContext &context) const
{
    double total = 0;
    for (size_t c = 0; c < m_header.size(); ++c) {
        double widest = m_header[c]->naturalWidth(context);
        for (const auto &cells : m_cells)
            widest = std::max(widest, cells[c]->naturalWidth(context));
        total += widest + 2 * m_style.padding + m_style.ruleWidth;
    }
    return total;
}

double LayoutTable::heightFor(const LayoutContext &context, double width) const
{
    return partHeight(context, width, 0, rowCount());
}

void LayoutTable::paint(const LayoutContext &context, const QRectF &rect) const
{
    paintRows(context, rect, 0, rowCount());
}

void LayoutTable::paintRow(const LayoutContext &context, const std::vector<double> &widths,
                           const std::vector<LayoutNodePtr> &cells, const QRectF &rect, bool header) const
{
    const double rule = m_style.ruleWidth;
    // The background goes down first, or it would cover the rules and the text. An invalid colour
    // leaves it out.
    if (header && m_style.headerBackground.isValid())
        context.fillRect(rect, m_style.headerBackground);
    // Each cell owns the rules along its top and left edge; the table closes
    // the right and bottom edges.
    context.fillRect(QRectF(rect.left(), rect.top(), rect.width(), rule), m_style.ruleColor);
    double x = rect.left();
    for (size_t c = 0; c < cells.size(); ++c) {
        context.fillRect(QRectF(x, rect.top(), rule, rect.height()), m_style.ruleColor);
        // Must match the width used in rowHeightOf, otherwise the text would wrap differently from
        // what the row height was measured for.
        const double inner = std::max(0.0, widths[c] - 2 * m_style.padding - rule);
        const double height = cells[c]->heightFor(context, inner);
        const double top = rect.top() + rule + m_style.padding;
        // Height left for the text between the paddings; half of what the text does not use goes
        // above it. A row 30 high with rule 1 and padding 5 leaves 19, so a text 12 high is moved
        // down by 3.5.
        const double free = rect.height() - rule - 2 * m_style.padding;
        cells[c]->paint(context, QRectF(x + rule + m_style.padding, top + std::max(0.0, (free - height) / 2), inner, height));
        x += widths[c];
    }
    // Drawn inside the rectangle, over the outer part of the last cell's right padding.
    context.fillRect(QRectF(rect.right() - rule, rect.top(), rule, rect.height()), m_style.ruleColor);
}

void LayoutTable::paintRows(const LayoutContext &context, const QRectF &rect, int first, int end) const
{
    measure(context, rect.width());
    // The outer rules lie inside the table's width.
    const double width = rect.width();
    double y = rect.top();
    paintRow(context, m_widths, m_header, QRectF(rect.left(), y, width, m_headerHeight), true);
    y += m_headerHeight;
    for (int r = first; r < end; ++r) {
        paintRow(context, m_widths, m_cells.at(r), QRectF(rect.left(), y, width, m_rowHeights.at(r)),
                 false);
        y += m_rowHeights.at(r);
    }
    // Lies below the last row painted, in the extra ruleWidth that partHeight adds.
    context.fillRect(QRectF(rect.left(), y, rect.width(), m_style.ruleWidth), m_style.ruleColor);
}
