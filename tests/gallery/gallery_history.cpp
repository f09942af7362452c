/*
 * Builds a gallery page with three history views side by side: one without records, one with 7 on
 * page 2 and one with 25 on page 3. Each view is given a function that makes the rows for a range
 * of record indexes.
 */
#include "gallery/gallery_registry.h"
#include "widgets/history/common_history_view.h"
#include "widgets/responsive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
CommonHistoryView *history(const QString &title, int total, int page)
{
    CommonHistoryViewParams p;
    p.title = title;
    p.selectedDate = QDate(2024, 3, 15);
    p.totalItems = total;
    p.currentPage = page;
    // The range starts at zero and leaves out its end: 5 to 7 gives "Bill 6" and "Bill 7". Equal
    // bounds mean an empty range, which shows "No records".
    p.rowsBuilder = [](int start, int end) {
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        for (int i = start; i < end; ++i)
            column->addWidget(new QLabel(QStringLiteral("Bill %1").arg(i + 1)));
        if (start == end)
            column->addWidget(new QLabel(QStringLiteral("No records")));
        column->addStretch(1);
        return rows;
    };
    auto *view = new CommonHistoryView(std::move(p));
    view->setFixedWidth(320);
    return view;
}

QWidget *buildHistory()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->addWidget(history(QStringLiteral("Sales History"), 0, 1));
    row->addWidget(history(QStringLiteral("Purchase History"), 7, 2));
    row->addWidget(history(QStringLiteral("Transfer History"), 25, 3));
    row->addStretch(1);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("History view"), [] { return buildHistory(); });
