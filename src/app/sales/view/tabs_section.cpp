/*
 * Draws the row of open tabs from the sales session and reports clicks as signals; it never
 * changes the tabs itself. buildView compares a snapshot of its inputs from currentInputs with
 * that of the last build and stops when they match. Otherwise it takes new cells from getTabs,
 * lays them out in a new strip and swaps that into the scroll area. The lookup methods answer from
 * the cells of the last build, so a pointer they return should not be kept across a rebuild.
 */
#include "sales/view/tabs_section.h"

#include "core/state/shared_states.h"
#include "sales/model/sales_model.h"
#include "sales/model/sales_tab_base.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/text/elided_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {

constexpr QRgb kBarGrey = 0xFF7F7F7F;

// A tab: a click anywhere but on its close control selects it.
class TabCell : public QWidget {
public:
    // Whether the cell is current is fixed for its life; choosing another tab shows through new
    // cells.
    TabCell(bool current, QWidget *parent) : QWidget(parent), m_current(current) {}
    std::function<void()> onPressed;

protected:
    // The line is painted after the fill, so it stays visible on the current cell too: in a cell
    // 79 pixels wide it covers x = 78.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_current)
            p.fillRect(rect(), QColor(TabsSection::kCurrentTabColor));
        // The thin white line after each cell.
        p.fillRect(QRect(width() - 1, 0, 1, height()), Qt::white);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onPressed) {
            event->accept();
            // The handler may lead to a rebuild that discards this very cell, so nothing of the
            // cell is used after the call.
            onPressed();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    bool m_current;
};

// The compact tab is allowed on top of the bill tabs. SmallSalesView::onNewTab works out the same
// limit for its key.
int tabLimit()
{
    return SalesModel::kMaxSalesTabs + (SalesModel::session().smallSalesEnabled ? 1 : 0);
}

} // namespace

TabsSection::TabsSection(double height, double width, QWidget *parent)
    : QWidget(parent), m_height(height), m_width(width)
{
    setObjectName(QStringLiteral("tabsSection"));
    setFixedHeight(qMax(1, qRound(0.05 * m_height)));
    // A QWidget subclass paints a style sheet background only with this attribute; without it the
    // grey bar would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The strip is stretched to the full width of the view, which gives its trailing stretch room
    // to keep the tabs at the left.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // The session tells when the terminal's compact-sales switch changed its tabs.
    if (SharedStates::store())
        connect(&SalesModel::session(), &SalesModel::changed, this, &TabsSection::buildView);
    // Comes last because the build puts its strip into m_scroll, which must exist by then.
    buildView();
}

// Makes a new set of cells on each call. They have no parent yet, so the caller owns them until it
// adds them to a layout, as buildView does.
QList<QWidget *> TabsSection::getTabs()
{
    QList<QWidget *> cells;
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    const QSize cellSize(qMax(1, qRound(0.079 * m_width)), qMax(1, qRound(0.05 * m_height)));
    for (int i = 0; i < tabs.size(); ++i) {
        const bool current = i == SalesModel::session().currentSalesTabIndex;
        // Only the first tab can count as compact, and only while the switch is on; its cell gets
        // no close control.
        const bool compact = i == 0 && SalesModel::session().smallSalesEnabled && tabs.at(i).isSmallSales();
        auto *cell = new TabCell(current, nullptr);
        cell->setObjectName(QStringLiteral("salesTab") + QString::number(i));
        cell->setFixedSize(cellSize);
        cell->setCursor(Qt::PointingHandCursor);
        // The signal carries the tab's position at build time, so the row must be built again when
        // tabs are added or removed.
        cell->onPressed = [this, i] { Q_EMIT tabPressed(i); };
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(2);

        const SalesTabBase *tab = tabs.at(i).base();
        // A tab without a base gets a cell with an empty label, which keeps cell numbers equal to
        // tab indexes.
        const QString label = tab ? tab->tabLabel : QString();
        // One line: a label of several lines shows its first.
        auto *text = new ElidedLabel(label.section(QLatin1Char('\n'), 0, 0), cell);
        text->setObjectName(QStringLiteral("salesTabLabel"));
        text->setAlignment(Qt::AlignCenter);
        TextStyle{current ? QColor(Qt::black) : QColor(Qt::white), Responsive::f(3), 700}.applyTo(text);
        if (label.contains(QLatin1Char('\n')))
            text->setToolTip(label);
        row->addWidget(text, 1);

        if (!compact) {
            auto *close = new QToolButton(cell);
            close->setObjectName(QStringLiteral("salesTabClose"));
            // The same sum as closeSide in currentInputs, from which the style sheet takes the
            // corner radius; change both together.
            const int side = qMax(10, qRound(Responsive::f(4)));
            close->setIcon(AppIcons::icon(AppIcons::Kind::Close, Qt::black));
            // Leaves 2 pixels around the icon on each side: the smallest button, 10 pixels, holds
            // an icon of 6.
            close->setIconSize(QSize(side - 4, side - 4));
            close->setFixedSize(side, side);
            close->setCursor(Qt::PointingHandCursor);
            close->setToolTip(QStringLiteral("Close"));
            // Clicking the control leaves the keyboard focus where it was, for instance in a grid
            // cell.
            close->setFocusPolicy(Qt::NoFocus);
            connect(close, &QToolButton::clicked, this, [this, i] { Q_EMIT closeTabPressed(i); });
            row->addWidget(close, 0, Qt::AlignVCenter);
        }
        cells.append(cell);
    }
    return cells;
}

// Collects the changing values a build depends on. Whatever getTabs or buildView newly reads must
// be added here, or a change to it alone would be taken for no change and the old row would stay.
// The window's height and width are left out because only the constructor sets them.
TabsSection::BuiltFrom TabsSection::currentInputs() const
{
    BuiltFrom from;
    const QList<SalesTab> &tabs = SalesModel::session().salesViewModel();
    for (const SalesTab &t : tabs) {
        const SalesTabBase *tab = t.base();
        from.labels.append(tab ? tab->tabLabel : QString());
    }
    from.current = SalesModel::session().currentSalesTabIndex;
    from.compactFirst = !tabs.isEmpty() && tabs.first().isSmallSales();
    from.smallSalesEnabled = SalesModel::session().smallSalesEnabled;
    from.labelFont = Responsive::f(3);
    from.closeSide = qMax(10, qRound(Responsive::f(4)));
    return from;
}

void TabsSection::buildView()
{
    BuiltFrom from = currentInputs();
    // The screen builds its tab row on every rebuild; the row seldom changes.
    if (m_built && from == m_builtFrom)
        return;
    // Only the radius in the sheet varies, so it is set again just when the button size changes.
    // Half the side makes the button round: 10 gives a radius of 5.
    if (!m_built || from.closeSide != m_builtFrom.closeSide) {
        // One sheet for the row rather than one per button: each sheet of its own
        // costs a style of its own on every cell.
        setStyleSheet(QStringLiteral("#tabsSection { background: %1; }"
                                     " QScrollArea { background: transparent; }"
                                     " QToolButton#salesTabClose { border: 1px solid black; border-radius: %2px;"
                                     " background: transparent; }"
                                     " QToolButton#salesNewTab { border: none; background: transparent; }")
                          .arg(Styles::cssColor(QColor(kBarGrey)))
                          .arg(from.closeSide / 2));
    }
    // Stored only after both comparisons above, which need the values of the last build.
    m_builtFrom = std::move(from);
    m_built = true;
    const QList<QWidget *> cells = getTabs();
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *tabsStrip = new QWidget(strip);
    // Each cell is given slightly more than its own width: at a window width of 1000, three cells
    // of 79 take 237 of the strip's 240 pixels, and the stretch takes the rest.
    tabsStrip->setFixedSize(qMax(0, qRound(0.08 * m_width * cells.size())), qMax(1, qRound(0.05 * m_height)));
    auto *tabsRow = new QHBoxLayout(tabsStrip);
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->setSpacing(0);
    for (QWidget *cell : cells)
        tabsRow->addWidget(cell);
    tabsRow->addStretch(1);
    row->addWidget(tabsStrip);

    // Cleared first, so that at the limit newTabButton gives null and not the button of the strip
    // about to go.
    m_newTab = nullptr;
    // With a maximum of 9 bills and compact sales on, nine open tabs still show the "+" and ten do
    // not.
    if (cells.size() < tabLimit()) {
        auto *add = new QToolButton(strip);
        add->setObjectName(QStringLiteral("salesNewTab"));
        const int side = qMax(12, qRound(0.04 * m_height));
        add->setIcon(AppIcons::icon(AppIcons::Kind::Add, Qt::white));
        add->setIconSize(QSize(side, side));
        add->setAutoRaise(true);
        add->setCursor(Qt::PointingHandCursor);
        add->setToolTip(QStringLiteral("New tab"));
        add->setFocusPolicy(Qt::NoFocus);
        connect(add, &QToolButton::clicked, this, &TabsSection::newTabPressed);
        row->addWidget(add, 0, Qt::AlignVCenter);
        m_newTab = add;
    }
    row->addStretch(1);
    // The new cells replace the old before the old strip is released, so tabCell does not hand out
    // a cell that is to be deleted.
    m_cells = cells;
    // The old strip and its cells go with it.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // setWidget deletes at once any widget still in place. The old strip was therefore taken out
    // first and left to deleteLater, since this build may be running inside a click on one of its
    // cells.
    m_scroll->setWidget(strip);
    // The scroll area fills its widget with the window colour; the bar's grey shows through instead.
    strip->setAutoFillBackground(false);
}

// An index outside the last build gives null, which tabLabel and closeButton pass on.
QWidget *TabsSection::tabCell(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells.at(index) : nullptr;
}

ElidedLabel *TabsSection::tabLabel(int index) const
{
    QWidget *cell = tabCell(index);
    return cell ? cell->findChild<ElidedLabel *>(QStringLiteral("salesTabLabel")) : nullptr;
}

// Finds the control by its object name, so that name must stay the same as in getTabs and the
// style sheet.
QAbstractButton *TabsSection::closeButton(int index) const
{
    QWidget *cell = tabCell(index);
    return cell ? cell->findChild<QAbstractButton *>(QStringLiteral("salesTabClose")) : nullptr;
}
