/*
 * Builds a gallery page with header cells in several sort states and, below them, the menu that
 * goes with such a header. The cells reach their state by replayed sort taps, while the menu gets
 * its state through its parameters. The two halves share no data, so a choice in the menu does not
 * change a cell above.
 */
#include "gallery/gallery_registry.h"
#include "widgets/menus/column_header_options.h"
#include "widgets/menus/column_options_modal.h"
#include "widgets/responsive.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
ColumnHeaderOptions *header(const QString &title, bool sort, bool filter, bool search, int clicks = 0)
{
    ColumnHeaderParams p;
    p.label = new QLabel(title);
    p.isSortable = sort;
    p.isFilterable = filter;
    p.isSearchable = search;
    if (filter)
        p.filterOptions = QStringList{QStringLiteral("Paid"), QStringLiteral("Unpaid"), QStringLiteral("Partial")};
    auto *cell = new ColumnHeaderOptions(std::move(p));
    // Goes through the cell's own tap handler, so the state shown is one that tapping can reach.
    // By the page's caption, 0 taps is unsorted, 1 ascending and 2 descending.
    for (int i = 0; i < clicks; ++i)
        cell->handleSortTap();
    return cell;
}

QWidget *buildColumnMenus()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new QLabel(QStringLiteral("Header cells: unsorted, ascending, descending, not sortable")));
    auto *row = new QHBoxLayout;
    row->addWidget(header(QStringLiteral("Invoice Date"), true, false, false));
    row->addWidget(header(QStringLiteral("Invoice No"), true, false, true, 1));
    row->addWidget(header(QStringLiteral("Invoice Amount"), true, false, false, 2));
    row->addWidget(header(QStringLiteral("Payment Status"), false, true, false));
    row->addStretch(1);
    column->addLayout(row);

    column->addWidget(new QLabel(QStringLiteral("Column menu (sorted ascending, one value applied)")));
    ColumnOptionsModalParams params;
    params.showSearch = true;
    params.showSort = true;
    params.showFilter = true;
    params.currentSortState = SortState::ascending;
    params.filterOptions = QStringList{QStringLiteral("Paid"), QStringLiteral("Unpaid"), QStringLiteral("Partial")};
    // Spelled like an entry of the filter options, so one of the three values starts out applied.
    params.initialSelection = {QStringLiteral("Unpaid")};
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    // Uses the header's own menu width. The margins below take 12 on each side, which leaves the
    // content at least 24 less than that.
    frame->setFixedWidth(ColumnHeaderOptions::kMenuWidth);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->addWidget(new ColumnOptionsModal(std::move(params)));
    column->addWidget(frame);
    column->addStretch(1);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Column menus"), [] { return buildColumnMenus(); });
