/*
 * Lays out SKU cards in equal cells, asks for further pages as the user nears the end, and turns
 * raw mouse events into signals for cards, buttons and pull-to-refresh. Model changes, resizing,
 * showing and scrolling all lead to one zero-delay timer, whose check decides whether to emit
 * pageWanted. The delegate holds the card size, hover and spinner angle, and its static rectangles
 * are used here for hit testing. The grid fetches nothing itself: whoever receives pageWanted must
 * mark the page pending in the model, or the next check asks again.
 */
#include "sku/views/sku_card_grid.h"

#include "sku/models/sku_card_model.h"
#include "widgets/responsive.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace {
// A press that moves less than this is a click.
constexpr int kClickSlop = 6;
// At 12 degrees a step, a full turn takes 30 steps, or 1200 ms.
constexpr int kSpinnerStepMs = 40;
} // namespace

SkuCardGrid::SkuCardGrid(QWidget *parent)
    : QListView(parent), m_delegate(new GridItemWidget(this)), m_check(new QTimer(this)), m_spinner(new QTimer(this))
{
    setObjectName(QStringLiteral("skuCardGrid"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Icon mode on its own lets the user move items about; static movement keeps the cards in
    // their cells.
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events would come only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setItemDelegate(m_delegate);
    m_check->setSingleShot(true);
    m_check->setInterval(0);
    connect(m_check, &QTimer::timeout, this, &SkuCardGrid::checkNextPage);
    m_spinner->setInterval(kSpinnerStepMs);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        m_delegate->setSpinnerAngle(m_angle);
        // While another page exists the spinner is the last row, so only that cell is repainted at
        // each step.
        if (m_model && m_model->hasNextPage())
            update(m_model->index(m_model->rowCount() - 1));
    });
}

void SkuCardGrid::setCardModel(SkuCardModel *model)
{
    // Drops the links to the former model, and also prevents doubled connections when the same
    // model is set again.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &SkuCardGrid::scheduleCheck);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SkuCardGrid::scheduleCheck);
        connect(model, &QAbstractItemModel::modelReset, this, &SkuCardGrid::scheduleCheck);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SkuCardGrid::updateSpinnerTimer);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SkuCardGrid::updateSpinnerTimer);
        connect(model, &QAbstractItemModel::modelReset, this, &SkuCardGrid::updateSpinnerTimer);
    }
    // The model may already hold rows, for which no signal will come, so both reactions are
    // started by hand.
    updateSpinnerTimer();
    scheduleCheck();
}

// Shares the window among as many columns of at least kMinCardSource as fit, and never fewer than
// one. A window 2.5 times kMinCardSource wide gives 2 columns, so the largest card is 1.25 times
// kMinCardSource.
double SkuCardGrid::maxCardWidth(double windowWidth)
{
    const int columns = qMax(1, int(std::floor(windowWidth / kMinCardSource)));
    return windowWidth / columns;
}

QSize SkuCardGrid::cardSizeFor(double windowWidth, int gridWidth)
{
    const double largest = maxCardWidth(windowWidth);
    const int usable = qMax(1, gridWidth);
    // As many columns as it takes to keep every card within the largest width.
    const int columns = qMax(1, int(std::ceil(usable / (largest + kSpacing))));
    // Integer division rounds down, so the cells together never exceed the usable width.
    const int cell = usable / columns;
    const int width = qMax(1, cell - kSpacing);
    return QSize(width, qMax(1, int(std::lround(width / kAspectRatio))));
}

void SkuCardGrid::updateCardSize()
{
    const double windowWidth = Responsive::windowSize(this).width();
    const QSize card = cardSizeFor(windowWidth, viewport()->width());
    // Skips the new layout that setting the grid size would cause. The grid size is compared as
    // well because the delegate starts with a default card size before the view has been given
    // any.
    if (card == m_delegate->cardSize() && gridSize() == card + QSize(kSpacing, kSpacing))
        return;
    m_delegate->setCardSize(card);
    setGridSize(card + QSize(kSpacing, kSpacing));
}

void SkuCardGrid::resizeEvent(QResizeEvent *event)
{
    // Done before the base class handles the resize, so that it works with the new cell size.
    updateCardSize();
    QListView::resizeEvent(event);
    scheduleCheck();
}

// Neither the spinner nor the page check acts while the grid is hidden, so both have to be started
// again here.
void SkuCardGrid::showEvent(QShowEvent *event)
{
    updateCardSize();
    QListView::showEvent(event);
    updateSpinnerTimer();
    scheduleCheck();
}

void SkuCardGrid::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    scheduleCheck();
}

// Starting a running timer only restarts it, so several signals in a row lead to one check. The
// delay also keeps the check out of the middle of a model change or scroll.
void SkuCardGrid::scheduleCheck()
{
    m_check->start();
}

void SkuCardGrid::updateSpinnerTimer()
{
    const bool spinning = m_model && m_model->hasNextPage() && isVisible();
    // An active timer is left alone, since starting it again would put off its next step.
    if (spinning && !m_spinner->isActive())
        m_spinner->start();
    else if (!spinning)
        m_spinner->stop();
}

// Emits pageWanted when the card third from the end is at least partly in view. The rows added by
// a reply schedule another check, so a tall view goes on filling until that card lies outside it
// or no page is left.
void SkuCardGrid::checkNextPage()
{
    if (!m_model || !isVisible() || !m_model->hasNextPage() || m_model->pendingPage())
        return;
    // Runs any layout still waiting, because visualRect would otherwise report positions from
    // before the latest change.
    if (isVisible())
        executeDelayedItemsLayout();
    const int loaded = m_model->recordCount();
    // With 20 cards loaded this is row 17; with one or two it is row 0.
    const int target = loaded >= 3 ? loaded - 3 : 0;
    // With no card loaded the spinner cell stands for the first page.
    const QRect shown = visualRect(m_model->index(target));
    // The key can be dereferenced because hasNextPage was tested above.
    if (shown.isValid() && shown.intersects(viewport()->rect()))
        Q_EMIT pageWanted(*m_model->nextPageKey());
}

QRect SkuCardGrid::cardRect(int row) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return {};
    const QRect cell = visualRect(m_model->index(row));
    return QRect(cell.topLeft(), m_delegate->cardSize());
}

// Leaves row at -1 whenever the result is None, including over the spinner and in the part of a
// cell outside its card. The buttons lie inside the card, so they are tested before Card is
// returned.
GridItemWidget::Part SkuCardGrid::partAt(const QPoint &viewportPoint, int *row) const
{
    if (row)
        *row = -1;
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid() || !m_model || m_model->isSpinnerRow(index.row()))
        return GridItemWidget::Part::None;
    const QRect card = cardRect(index.row());
    if (!card.contains(viewportPoint))
        return GridItemWidget::Part::None;
    if (row)
        *row = index.row();
    if (GridItemWidget::editButtonRect(card).contains(viewportPoint))
        return GridItemWidget::Part::Edit;
    if (GridItemWidget::statementButtonRect(card).contains(viewportPoint))
        return GridItemWidget::Part::Statement;
    return GridItemWidget::Part::Card;
}

void SkuCardGrid::updateHover(const QPoint &viewportPoint)
{
    int row = -1;
    const GridItemWidget::Part part = partAt(viewportPoint, &row);
    if (row == m_delegate->hoverRow() && part == m_delegate->hoverPart())
        return;
    const int previous = m_delegate->hoverRow();
    m_delegate->setHover(row, part);
    // The model may have shrunk since the last move, so the old row is checked again before its
    // buttons are painted away.
    if (m_model && previous >= 0 && previous < m_model->rowCount())
        update(m_model->index(previous));
    if (m_model && row >= 0)
        update(m_model->index(row));
}

void SkuCardGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_pressPos = event->position().toPoint();
    // Noted at the press, because only a drag that began at the top counts as a pull.
    m_pressAtTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    event->accept();
}

void SkuCardGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Once set, this lasts until the next press, so moving back to the start does not make a
    // click. Moving 3 across and 4 down gives 7 and is a drag; exactly 6 is still a click.
    if (m_pressed && (at - m_pressPos).manhattanLength() > kClickSlop)
        m_dragged = true;
    updateHover(at);
    event->accept();
}

void SkuCardGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    const QPoint at = event->position().toPoint();
    event->accept();
    if (m_dragged) {
        // Dragging down from the top pulls the list to refresh.
        if (m_pressAtTop && at.y() - m_pressPos.y() >= kPullDistance)
            Q_EMIT refreshRequested();
        return;
    }
    int row = -1;
    // The part under the release point decides, which for a click is at most kClickSlop from the
    // press.
    switch (partAt(at, &row)) {
    case GridItemWidget::Part::Edit:
        Q_EMIT editClicked(row);
        break;
    case GridItemWidget::Part::Statement:
        Q_EMIT statementClicked(row);
        break;
    case GridItemWidget::Part::Card:
        Q_EMIT cardClicked(row);
        break;
    case GridItemWidget::Part::None:
        break;
    }
}

// The second press of a double click arrives here and not in mousePressEvent, so m_pressed stays
// false and the release after it is ignored.
void SkuCardGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click opens nothing more.
    event->accept();
}

// The viewport's Leave event clears the hover too; whichever comes second finds the row at -1 and
// repaints nothing.
void SkuCardGrid::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    const int previous = m_delegate->hoverRow();
    m_delegate->setHover(-1, GridItemWidget::Part::None);
    if (m_model && previous >= 0 && previous < m_model->rowCount())
        update(m_model->index(previous));
}

bool SkuCardGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_model) {
        auto *help = static_cast<QHelpEvent *>(event);
        int row = -1;
        // Only a record's card passes this test, so row is valid for record() and the buttons show
        // no line's tooltip.
        if (partAt(help->pos(), &row) == GridItemWidget::Part::Card) {
            const QRect card = cardRect(row);
            const int height = GridItemWidget::lineHeight(GridItemWidget::lineFont(font(), true));
            const QList<GridItemWidget::Line> lines = GridItemWidget::lines(m_model->record(row));
            for (int i = 0; i < lines.size(); ++i) {
                if (GridItemWidget::lineRect(card, i, height).contains(help->pos()) && !lines.at(i).toolTip.isEmpty()) {
                    QToolTip::showText(help->globalPos(), lines.at(i).toolTip, viewport());
                    return true;
                }
            }
        }
        // Reached over a button, a gap or a line without a tooltip, so that the text of the
        // previous line does not linger.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::Leave) {
        const int previous = m_delegate->hoverRow();
        m_delegate->setHover(-1, GridItemWidget::Part::None);
        if (m_model && previous >= 0 && previous < m_model->rowCount())
            update(m_model->index(previous));
    }
    return QListView::viewportEvent(event);
}
