#pragma once

#include "printing/layout/layout_node.h"

#include <QList>
#include <QSizeF>
#include <functional>
#include <memory>

class LayoutTable;
class QPagedPaintDevice;

// A page's size and the margins the content keeps, in points.
struct PageFrame {
    QSizeF pageSize = {};
    layout::Edges margins = {};

    // The page size and margins of the device's current page layout (the
    // writer's format, or the one the print dialog returned); a printer's
    // margins are the part of the sheet it cannot print on.
    static PageFrame of(const QPagedPaintDevice &device);

    double contentWidth() const { return pageSize.width() - margins.width(); }
    double contentHeight() const { return pageSize.height() - margins.height(); }
};

// A paged document: a header on top of every page, a body that flows from
// page to page and a footer at the bottom of every page.
//
// The body is a list of blocks, which never split (a block that does not fit
// below what is already on a page starts the next page), and tables, which
// break between rows and repeat their header row on every page. The header
// and footer builders are called per page; the footer builder learns the
// page count, so render() lays the document out until that count settles
// (twice, in practice) before it paints. A footer builder returning null
// gives a page without footer: the last page is then allowed the height a
// footer would have taken.
//
//   LayoutDocument document(frame);
//   document.setHeader([](int pageIndex) { return ...; });
//   document.setFooter([](int pageNumber, int pageCount) { return pageNumber == pageCount ? nullptr : ...; });
//   document.addTable(table);
//   document.addBlock(totals);
//   const int pages = document.render(pdfWriter);
class LayoutDocument {
public:
    using HeaderBuilder = std::function<LayoutNodePtr(int pageIndex)>;
    using FooterBuilder = std::function<LayoutNodePtr(int pageNumber, int pageCount)>;

    explicit LayoutDocument(PageFrame frame);

    const PageFrame &frame() const { return m_frame; }
    void setHeader(HeaderBuilder header);
    void setFooter(FooterBuilder footer);
    void addBlock(LayoutNodePtr block);
    void addTable(std::shared_ptr<const LayoutTable> table);

    // What one page holds: body item index, for tables the rows [firstRow,
    // endRow), and the item's top below the header, in points.
    struct Placement {
        int item = 0;
        int firstRow = 0;
        int endRow = 0;
        double y = 0;
        double height = 0;
    };
    struct Page {
        LayoutNodePtr header = {};
        LayoutNodePtr footer = {};
        double headerHeight = 0;
        double footerHeight = 0;
        QList<Placement> body = {};
    };

    // Pages of the layout, footers built for pageCount pages.
    QList<Page> paginate(const LayoutContext &context, int pageCount) const;
    // Paints every page on the device (a new page before each but the first)
    // and returns the page count. Throws std::runtime_error when the device
    // cannot be painted on or refuses a new page.
    int render(QPagedPaintDevice &device) const;

private:
    struct Item {
        LayoutNodePtr block;
        std::shared_ptr<const LayoutTable> table;
    };
    QList<Page> settledPages(const LayoutContext &context) const;
    double restHeight(const LayoutContext &context, int item, int row) const;
    void paintPage(const LayoutContext &context, const Page &page) const;

    PageFrame m_frame;
    HeaderBuilder m_header;
    FooterBuilder m_footer;
    QList<Item> m_items;
};
