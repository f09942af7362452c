/*
 * Sets up the table of upload rows and adapts column widths, keyboard handling and scrolling to
 * it. Painting and editing are left to the cell delegate, and rows are not removed here:
 * deleteRequested asks the owner to do so. A model has to be set before the widths or the row
 * methods have an effect; until then they return without doing anything. Cell movement goes
 * through moveCursor, while Enter and Delete are caught in keyPressEvent before the base class
 * sees them.
 */
#include "sku/views/sku_upload_grid.h"

#include "sku/models/sku_upload_model.h"
#include "sku/views/sku_upload_cell_delegate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

namespace {
// The header section's padding on both sides, and a little air.
constexpr int kHeadingPadding = 16;
} // namespace

// The delegate is a child of the grid because setItemDelegate does not take ownership.
SkuUploadGrid::SkuUploadGrid(QWidget *parent) : QTableView(parent), m_delegate(new SkuUploadCellDelegate(this))
{
    setObjectName(QStringLiteral("skuUploadGrid"));
    setItemDelegate(m_delegate);
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(0xF2, 0xF2, 0xF2));
    colours.setColor(QPalette::AlternateBase, QColor(0xE6, 0xE6, 0xE6));
    colours.setColor(QPalette::Highlight, QColor(0xD0, 0xE8, 0xC4));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(colours);
    setShowGrid(false);
    setWordWrap(false);
    // The animated scroll depends on this: per item, the bar's value would count rows and the
    // glide would jump from row to row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Every row the same height: nothing is measured, however many rows there are.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(SkuUploadCellDelegate::kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: #C5E0B4; font-weight: 700;"
                                                     " border: none; padding: 6px; }"));
    m_scroll = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scroll->setDuration(kScrollAnimationMs);
    m_scroll->setEasingCurve(QEasingCurve::InOutCubic);
}

// The name column counts as two shares and the other wide columns as one each. With 1000 pixels
// and, say, 12 columns, rest is 896 and shared is 9, so name is 1792 / 11 = 162 and the others get
// 734 / 9 = 81. Below 600 pixels the widths stop shrinking and the grid scrolls sideways.
void SkuUploadGrid::setColumnShares()
{
    if (!model())
        return;
    // S. No. and the delete icon narrow, the name widest, the rest even.
    const int width = qMax(600, viewport()->width());
    const int narrow = 52;
    const int rest = width - 2 * narrow;
    const int columns = model()->columnCount();
    const int shared = columns - 3; // all but S. No., SKU Name and delete
    const int name = rest * 2 / (shared + 2);
    const int other = (rest - name) / qMax(1, shared);
    // A heading is never cut: its column is at least as wide as it (the grid then scrolls).
    QFont heading = horizontalHeader()->font();
    // The stylesheet draws the headings at weight 700, so they are measured in bold; the regular
    // font would come out too narrow.
    heading.setBold(true);
    const QFontMetrics metrics(heading);
    for (int c = 0; c < columns; ++c) {
        int w = other;
        if (c == SkuUploadModel::SerialNo || c == SkuUploadModel::Delete)
            w = narrow;
        else if (c == SkuUploadModel::SkuName)
            w = name;
        const QString text = model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        setColumnWidth(c, qMax(w, metrics.horizontalAdvance(text) + kHeadingPadding));
    }
}

// The base goes first, so that the viewport has its new width when the shares are worked out.
void SkuUploadGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    setColumnShares();
}

void SkuUploadGrid::showRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex at = model()->index(row, SkuUploadModel::SkuName);
    setCurrentIndex(at);
    scrollTo(at, QAbstractItemView::PositionAtCenter);
}

// Scrolls to the end of the grid, whatever row is given, so it suits rows appended at the bottom.
// A row outside the model is ignored.
void SkuUploadGrid::scrollToAddedRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(row, SkuUploadModel::SkuName));
    setFocus();
    const QPointer<SkuUploadGrid> self(this);
    // The bar's maximum is read when the timer fires, not now, so that the view has had time to
    // lay out the new row and extend the range.
    QTimer::singleShot(kScrollDelayMs, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->verticalScrollBar();
        // start() does nothing on a running animation, so a second row added during the glide
        // needs the stop; the new glide then begins where the bar stands.
        self->m_scroll->stop();
        self->m_scroll->setStartValue(bar->value());
        self->m_scroll->setEndValue(bar->maximum());
        self->m_scroll->start();
    });
}

QModelIndex SkuUploadGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab from the last cell of a row goes on to the next row's first cell,
    // past S. No., which holds nothing to edit.
    QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    // Backwards, a step that lands on S. No. goes to the delete cell of the row above: from row 3
    // to row 2. In row 0 the current cell is kept. Arrow keys use other cursor actions and can
    // still reach S. No.
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && next.isValid()
        && next.column() == SkuUploadModel::SerialNo) {
        const QModelIndex current = currentIndex();
        if (cursorAction == MoveNext)
            next = next.siblingAtColumn(SkuUploadModel::SkuName);
        else if (current.row() > 0)
            next = model()->index(current.row() - 1, SkuUploadModel::Delete);
        else
            next = current;
    }
    return next;
}

void SkuUploadGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // While an editor is open, or with a modifier held, the keys keep their usual meaning in the
    // base class.
    if (current.isValid() && state() != QAbstractItemView::EditingState && event->modifiers() == Qt::NoModifier) {
        if (current.column() == SkuUploadModel::Delete && (enter || event->key() == Qt::Key_Delete)) {
            Q_EMIT deleteRequested(current.row());
            event->accept();
            return;
        }
        // The view's own edit key depends on the platform (F2 on Windows), so Enter has to open
        // the editor here.
        if (enter && (current.flags() & Qt::ItemIsEditable)) {
            edit(current);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
