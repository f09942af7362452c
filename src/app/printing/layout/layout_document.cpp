/*
 * Splits a list of blocks and tables into pages and paints them on a paged device. render() first
 * measures with a context that has no painter, repeating the split until the page count given to
 * the footers agrees with the result, and then paints the settled pages in order. Blocks stay
 * whole, while tables may break between rows. Header and footer builders run again in each pass,
 * so they must give the same node for the same arguments.
 */
#include "printing/layout/layout_document.h"

#include "printing/layout/layout_context.h"
#include "printing/layout/layout_table.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <stdexcept>

namespace {
// Slack in points for sums of floating-point heights, so content that exactly fills a page is not
// pushed off it by rounding.
constexpr double kTolerance = 0.01;
}

PageFrame PageFrame::of(const QPagedPaintDevice &device)
{
    const QPageLayout page = device.pageLayout();
    const QRectF full = page.fullRect(QPageLayout::Point);
    const QRectF paint = page.paintRect(QPageLayout::Point);
    // Margins are the gaps between the full page and the paint rectangle: a 595-point-wide page
    // painting from 20 to 575 has 20 on the left and 20 on the right.
    return {full.size(),
            layout::Edges::only(paint.left() - full.left(), paint.top() - full.top(), full.right() - paint.right(),
                                full.bottom() - paint.bottom())};
}

LayoutDocument::LayoutDocument(PageFrame frame)
    : m_frame(std::move(frame))
{
}

void LayoutDocument::setHeader(HeaderBuilder header)
{
    m_header = std::move(header);
}

void LayoutDocument::setFooter(FooterBuilder footer)
{
    m_footer = std::move(footer);
}

void LayoutDocument::addBlock(LayoutNodePtr block)
{
    // An item holds either a block or a table. The rest of the class tests the table pointer and
    // otherwise uses the block without a check, so null nodes must not get in.
    if (block)
        m_items.append({std::move(block), nullptr});
}

void LayoutDocument::addTable(std::shared_ptr<const LayoutTable> table)
{
    if (table)
        m_items.append({nullptr, std::move(table)});
}

double LayoutDocument::restHeight(const LayoutContext &context, int item, int row) const
{
    const double width = m_frame.contentWidth();
    double height = 0;
    for (int i = item; i < m_items.size(); ++i) {
        const Item &entry = m_items[i];
        // The starting row applies only to the first item, which an earlier page may have begun;
        // later tables count from row 0.
        if (entry.table)
            height += entry.table->partHeight(context, width, i == item ? row : 0, entry.table->rowCount());
        else
            height += entry.block->heightFor(context, width);
    }
    return height;
}

// Item and row together mark where the next page resumes. The loop tests at its end, so an empty
// document still yields one page with its header and footer.
QList<LayoutDocument::Page> LayoutDocument::paginate(const LayoutContext &context, int pageCount) const
{
    const double width = m_frame.contentWidth();
    const double content = m_frame.contentHeight();
    QList<Page> pages;
    int item = 0;
    int row = 0;
    do {
        const int index = int(pages.size());
        Page page;
        // The header builder gets a page index from 0, the footer builder a page number from 1.
        page.header = m_header ? m_header(index) : nullptr;
        page.headerHeight = page.header ? page.header->heightFor(context, width) : 0;

        const double rest = restHeight(context, item, row);
        if (page.headerHeight + rest <= content + kTolerance) {
            // The last page: everything left fits without the footer's room.
            double y = 0;
            for (int i = item; i < m_items.size(); ++i) {
                const Item &entry = m_items[i];
                Placement placed{i, 0, 0, y, 0};
                if (entry.table) {
                    placed.firstRow = i == item ? row : 0;
                    placed.endRow = entry.table->rowCount();
                    placed.height = entry.table->partHeight(context, width, placed.firstRow, placed.endRow);
                } else {
                    placed.height = entry.block->heightFor(context, width);
                }
                page.body.append(placed);
                y += placed.height;
            }
            item = int(m_items.size());
            page.footer = m_footer ? m_footer(index + 1, std::max(pageCount, index + 1)) : nullptr;
            page.footerHeight = page.footer ? page.footer->heightFor(context, width) : 0;
            pages.append(page);
            break;
        }

        // What is left does not fit here, so the total offered is at least one beyond this page:
        // index 0 with pageCount 1 gives the footer (1, 2).
        page.footer = m_footer ? m_footer(index + 1, std::max(pageCount, index + 2)) : nullptr;
        page.footerHeight = page.footer ? page.footer->heightFor(context, width) : 0;
        const double room = content - page.headerHeight - page.footerHeight;
        double y = 0;
        while (item < m_items.size()) {
            const Item &entry = m_items[item];
            const bool emptyPage = page.body.isEmpty();
            if (!entry.table) {
                const double height = entry.block->heightFor(context, width);
                // A block too tall for any page is still placed when the page is empty; moving it
                // on would repeat forever.
                if (y + height > room + kTolerance && !emptyPage)
                    break;
                page.body.append({int(item), 0, 0, y, height});
                y += height;
                ++item;
                continue;
            }
            const LayoutTable &table = *entry.table;
            int end = row;
            // Measures the whole part from row for each candidate end. With room 100, y 40 and
            // parts of 25, 45 and 65 for one to three rows, the totals are 65, 85 and 105, so two
            // rows are taken.
            while (end < table.rowCount() && y + table.partHeight(context, width, row, end + 1) <= room + kTolerance)
                ++end;
            // The second test lets a table without rows pass through, to be placed and stepped
            // over like a finished one.
            if (end == row && row < table.rowCount()) {
                if (!emptyPage)
                    break;
                end = row + 1; // a row taller than a page still gets one
            }
            const double height = table.partHeight(context, width, row, end);
            page.body.append({int(item), row, end, y, height});
            y += height;
            // Rows remain, so the page closes with item unchanged and the next page continues this
            // table at end.
            if (end < table.rowCount()) {
                row = end;
                break;
            }
            // Reset so that the next table starts at its first row.
            row = 0;
            ++item;
        }
        pages.append(page);
    } while (item < m_items.size());
    return pages;
}

QList<LayoutDocument::Page> LayoutDocument::settledPages(const LayoutContext &context) const
{
    // The count is unknown at first, yet a footer's height may depend on it. If a guess of 1 gives
    // 12 pages, the split is repeated with 12 and accepted if it gives 12 again. Three repeats
    // bound the search; after that the last split is used.
    QList<Page> pages = paginate(context, 1);
    for (int pass = 0; pass < 3; ++pass) {
        const int count = int(pages.size());
        QList<Page> again = paginate(context, count);
        const bool settled = again.size() == count;
        pages = std::move(again);
        if (settled)
            break;
    }
    return pages;
}

void LayoutDocument::paintPage(const LayoutContext &context, const Page &page) const
{
    const double left = m_frame.margins.left;
    const double top = m_frame.margins.top;
    const double width = m_frame.contentWidth();
    if (page.header)
        page.header->paint(context, QRectF(left, top, width, page.headerHeight));
    const double bodyTop = top + page.headerHeight;
    for (const Placement &placed : page.body) {
        const Item &entry = m_items[placed.item];
        const QRectF rect(left, bodyTop + placed.y, width, placed.height);
        if (entry.table)
            entry.table->paintRows(context, rect, placed.firstRow, placed.endRow);
        else
            entry.block->paint(context, rect);
    }
    // The footer is pinned to the bottom of the content area, however short the body is.
    if (page.footer)
        page.footer->paint(context, QRectF(left, top + m_frame.contentHeight() - page.footerHeight, width, page.footerHeight));
    // Gathered fills and text carry no page of their own, so they must be painted before render()
    // starts the next one.
    context.flush();
}

int LayoutDocument::render(QPagedPaintDevice &device) const
{
    const QList<Page> pages = settledPages(LayoutContext(&device));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The document could not be painted");
    // A device that paints inside margins puts its origin at their corner.
    const QPointF origin = -device.pageLayout().paintRect(QPageLayout::Point).topLeft();
    // With a paint rectangle starting at (20, 30) the origin is (-20, -30), which cancels the
    // margins that paintPage() adds, so the content's corner falls on device pixel (0, 0).
    const LayoutContext context(&device, &painter, origin);
    for (int i = 0; i < pages.size(); ++i) {
        // The painter already begins on the first page, so a new one is requested only between
        // pages.
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw std::runtime_error("The document's next page could not be started");
        }
        paintPage(context, pages[i]);
    }
    if (!painter.end())
        throw std::runtime_error("The document could not be finished");
    return int(pages.size());
}
