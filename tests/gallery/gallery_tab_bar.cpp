/*
 * Builds a gallery page with two tab bars, one with three names of uneven length and one with
 * thirty, each bound to its own stack of labelled pages.
 */
#include "gallery/gallery_registry.h"
#include "widgets/tabs/scrollable_tab_bar.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QWidget *tabsWithPages(const QStringList &names)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    auto *bar = new ScrollableTabBar(names);
    auto *pages = new QStackedWidget;
    for (const QString &name : names)
        pages->addWidget(new QLabel(QStringLiteral("Items of ") + name));
    // Pages were added in the order of the names, so tab and page share an index when the two are
    // bound.
    bar->bindTo(pages);
    column->addWidget(bar);
    column->addWidget(pages);
    return box;
}

QWidget *buildTabBar()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(tabsWithPages({QStringLiteral("Apollo Distributors"), QStringLiteral("MedPlus Wholesale"),
                                     QStringLiteral("Sri Venkateshwara Pharmaceutical Distributors")}));
    QStringList many;
    for (int i = 1; i <= 30; ++i)
        many << QStringLiteral("Supplier %1").arg(i);
    column->addWidget(tabsWithPages(many));
    column->addStretch(1);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Tab bar"), buildTabBar);
