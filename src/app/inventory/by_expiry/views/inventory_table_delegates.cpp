/*
 * Draws the cells of the inventory table and supplies the discount fields that open inside its
 * sales column. Painting reads the record behind each index through RecordRole, and
 * SalesCell::cellsFor decides which discount and price pairs that record has, so the painted cell
 * and the open editor agree on what each position means. Typed discounts are written straight into
 * the record and then announced through a callback, not passed through the model. Closed editors
 * are emptied and pooled, and createEditor hands them out again. The row buttons are drawn, not
 * widgets: the same rectangles serve for painting and for finding the button under a point, and
 * the hover state set beforehand decides their colour.
 */
#include "inventory/by_expiry/views/inventory_table_delegates.h"

#include "inventory/by_expiry/views/inventory_table_model.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

namespace InventoryByExpiry {

namespace {
const QColor kCyan(0xFF00BCD4);
const QColor kLine(0xFFE0E0E0);
const QColor kFrame(0xFFBDBDBD);

// A size of 0 or less means the standard 3.5; either value is scaled by Responsive::f before it
// becomes a font.
QFont cellFont(bool bold = false, double size = 0)
{
    return Styles::getBodyStyleResponsive(Responsive::f(size > 0 ? size : 3.5), Qt::black, bold).font();
}

// The pointer is borrowed from the model and meant for use within the current call. An invalid
// index or a missing role gives null, so callers check before they draw.
InventoryModel *recordOf(const QModelIndex &index)
{
    return static_cast<InventoryModel *>(index.data(InventoryTableModel::RecordRole).value<void *>());
}

// The box of the sales column inside its cell.
QRect salesBox(const QRect &cell)
{
    return cell.adjusted(2, 3, -3, -4);
}
} // namespace

// The position in this list is the index by which fields, prices and separators are matched up. It
// depends on the record: position 1 is RB when loose sale is on, but PB when it is off.
QList<SalesCell> SalesCell::cellsFor(const InventoryModel &record)
{
    const SalesCell regularLoose{RegularLoose, QStringLiteral("RL"), QStringLiteral("Regular Loose Disc."),
                                 QStringLiteral("Regular Loose Price")};
    const SalesCell regularBulk{RegularBulk, QStringLiteral("RB"), QStringLiteral("Regular Bulk Disc."),
                                QStringLiteral("Regular Bulk Price")};
    const SalesCell premiumLoose{PremiumLoose, QStringLiteral("PL"), QStringLiteral("Premium Loose Disc."),
                                 QStringLiteral("Premium Loose Price")};
    const SalesCell premiumBulk{PremiumBulk, QStringLiteral("PB"), QStringLiteral("Premium Bulk Disc."),
                                QStringLiteral("Premium Bulk Price")};
    if (record.sellLoose)
        return {regularLoose, regularBulk, premiumLoose, premiumBulk};
    return {regularBulk, premiumBulk};
}

// Returns a reference into the record itself, so assigning to the result changes the record.
// PremiumBulk leaves the switch and is served by the final return, which gives every path a
// result.
QString &SalesCell::discountOf(InventoryModel &record, Kind kind)
{
    switch (kind) {
    case RegularLoose:
        return record.regLooseDiscount;
    case RegularBulk:
        return record.regBulkDiscount;
    case PremiumLoose:
        return record.preLooseDiscount;
    case PremiumBulk:
        break;
    }
    return record.preBulkDiscount;
}

// Shares the switch of the mutable overload. The cast does no write, and the result is const again
// for the caller.
const QString &SalesCell::discountOf(const InventoryModel &record, Kind kind)
{
    return discountOf(const_cast<InventoryModel &>(record), kind);
}

// A price that is not set is shown as a default Money in the same format, so the text never
// depends on a missing value.
QString SalesCell::priceText(const InventoryModel &record, Kind kind)
{
    std::optional<Money> price;
    switch (kind) {
    case RegularLoose:
        price = record.regLoosePrice;
        break;
    case RegularBulk:
        price = record.regBulkPrice;
        break;
    case PremiumLoose:
        price = record.preLoosePrice;
        break;
    case PremiumBulk:
        price = record.preBulkPrice;
        break;
    }
    return price.value_or(Money()).toText(1);
}

// --- InventoryCellDelegate ---

void InventoryCellDelegate::paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index)
{
    // A row whose model gives no usable background is filled white; otherwise the model's brush
    // fills the whole cell, under everything drawn later.
    const QVariant background = index.data(Qt::BackgroundRole);
    painter->fillRect(option.rect, background.canConvert<QBrush>() ? background.value<QBrush>() : QBrush(Qt::white));
}

// Called after a cell's contents so that nothing covers the line. Saving the painter keeps this
// pen from leaking into the next cell.
void InventoryCellDelegate::paintRowLine(QPainter *painter, const QRect &rect)
{
    painter->save();
    painter->setPen(QPen(kLine, 1));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// Upper half of a two-line cell. For a cell 100 wide and 30 high at the origin it covers y 2 to
// 14, and priceRect follows directly with y 15 to 27, which leaves the bottom pixel rows free for
// the row line at y 29.
QRect InventoryCellDelegate::discountRect(const QRect &cell)
{
    return QRect(cell.left() + 1, cell.top() + 2, cell.width() - 2, cell.height() / 2 - 2);
}

QRect InventoryCellDelegate::priceRect(const QRect &cell)
{
    return QRect(cell.left() + 1, cell.top() + cell.height() / 2, cell.width() - 2, cell.height() / 2 - 2);
}

void InventoryCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Work on a copy: the flags cleared below must stay readable in the original option, which
    // still decides whether the focus frame is drawn.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The row's colour says it is ticked; the view's own highlight would hide it.
    opt.state &= ~QStyle::State_Selected;
    // The style's own focus mark is switched off because a dotted frame is drawn by hand further
    // down.
    opt.state &= ~QStyle::State_HasFocus;
    opt.font = cellFont();
    opt.textElideMode = Qt::ElideRight;
    paintRowBackground(painter, option, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        painter->setPen(QPen(QColor(AppColors::brown), 1, Qt::DotLine));
        // drawRect paints one pixel beyond the rectangle's right and bottom. With a cell 30 high
        // the lower edge therefore lands on y 28, just above the row line at y 29.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -2));
        painter->restore();
    }
    paintRowLine(painter, option.rect);
}

// --- SalesDiscountEditor ---

QString SalesDiscountEditor::limitDiscountText(const QString &text)
{
    // Digits, an optional point and at most two decimals, kept from the start of the text:
    // "12.345" becomes "12.34", "1a2" becomes "1", and "abc" becomes empty. Each part is optional,
    // so a lone "." or ".5" can be typed on the way to a full number.
    static const QRegularExpression leading(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

SalesDiscountEditor::SalesDiscountEditor(InventoryRecordPtr record,
                                         std::function<void(const InventoryRecordPtr &)> onChanged, QWidget *parent)
    : QWidget(parent), m_record(std::move(record)), m_onChanged(std::move(onChanged))
{
    // Shown for every editable row that scrolls into view (and kept for the next
    // one): plain fields placed by hand and prices drawn, no layout, labels or style sheets.
    setObjectName(QStringLiteral("SalesDiscountEditor"));
    // Opaque, so the cell drawn under the editor never shows through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    setFont(cellFont());
    // No focus proxy: the view would select the whole text of a proxy field in every
    // editor it opens. The focus is passed on by hand instead.
    setFocusPolicy(Qt::StrongFocus);
    setRecord(m_record);
}

// In view mode the fields are disabled, so the focus stays on the editor itself. m_fields has at
// least as many entries as m_cells, so a non-empty m_cells guarantees a first field.
void SalesDiscountEditor::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!m_cells.isEmpty() && m_fields.first()->isEnabled())
        m_fields.first()->setFocus(event->reason());
}

// Points the editor at another record, or at none. Fields are only ever added, never removed:
// going from a loose record to one without loose sale hides fields 2 and 3 and keeps them for
// later. A null record leaves no cells, so each field is hidden and cleared.
void SalesDiscountEditor::setRecord(InventoryRecordPtr record)
{
    m_record = std::move(record);
    m_cells = m_record ? SalesCell::cellsFor(*m_record) : QList<SalesCell>();
    while (m_fields.size() < m_cells.size()) {
        const int i = int(m_fields.size());
        auto *field = new QLineEdit(this);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        field->setTextMargins(0, 0, 0, 0);
        // The slot captures the position, not the kind, because a reused field may stand for
        // another discount under the next record. textEdited fires for user input only, so the
        // setText and clear calls in this class do not write back to the record.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { edited(i, text); });
        m_fields.append(field);
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        QLineEdit *field = m_fields.at(i);
        const bool used = i < m_cells.size();
        field->setVisible(used);
        if (!used) {
            field->clear();
            continue;
        }
        const SalesCell &cell = m_cells.at(i);
        field->setObjectName(cell.hint);
        field->setPlaceholderText(cell.hint);
        field->setToolTip(cell.discountTooltip);
        field->setGeometry(cellRect(i, true));
    }
    refresh();
}

// Multiplying before dividing spreads the rounding, so the last cell ends exactly at the inner
// edge: 90 pixels in four cells start at 0, 22, 45 and 67. Each rectangle begins one pixel after
// its start, and the halves skip the row at mid; paintEvent draws its separators in those gaps.
QRect SalesDiscountEditor::cellRect(int position, bool upper) const
{
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    // At least 1, since an editor without a record has no cells and the count is a divisor below.
    const int count = qMax(1, int(m_cells.size()));
    const int left = inner.left() + position * inner.width() / count;
    const int right = inner.left() + (position + 1) * inner.width() / count;
    const int mid = inner.top() + inner.height() / 2;
    return upper ? QRect(left + 1, inner.top(), right - left - 1, mid - inner.top())
                 : QRect(left + 1, mid + 1, right - left - 1, inner.bottom() - mid);
}

QRect SalesDiscountEditor::priceRect(int position) const
{
    return cellRect(position, false);
}

// The fields are in no layout, so they must be placed again on each size change. Hidden surplus
// fields are left out; setRecord places them when they come back into use.
void SalesDiscountEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (int i = 0; i < m_fields.size() && i < m_cells.size(); ++i)
        m_fields.at(i)->setGeometry(cellRect(i, true));
}

// Keeps the order of m_cells, so text i belongs in priceRect(i). Without a record the list is
// empty.
QStringList SalesDiscountEditor::priceTexts() const
{
    QStringList texts;
    if (m_record)
        for (const SalesCell &cell : m_cells)
            texts << SalesCell::priceText(*m_record, cell.kind);
    return texts;
}

bool SalesDiscountEditor::event(QEvent *event)
{
    // The prices are painted and have no widget to carry a tooltip, so the one under the pointer
    // is looked up here. The discount fields have their own tooltips.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < m_cells.size(); ++i)
            if (priceRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_cells.at(i).priceTooltip, this);
                return true;
            }
    }
    return QWidget::event(event);
}

// Copies the record into the fields, for use after the record has changed elsewhere.
void SalesDiscountEditor::refresh()
{
    if (!m_record)
        return;
    const bool editable = !m_record->isViewMode;
    for (int i = 0; i < m_cells.size(); ++i) {
        const QString &text = SalesCell::discountOf(*m_record, m_cells.at(i).kind);
        QLineEdit *field = m_fields.at(i);
        // Setting text moves the cursor to the end, so a field that already shows the right text
        // is left alone.
        if (field->text() != text)
            field->setText(text);
        field->setReadOnly(!editable);
        field->setEnabled(editable);
    }
    // The prices are drawn by paintEvent, so changed ones appear only after a repaint.
    update();
}

// Trims what was typed, stores it, then notifies. The record is written before the callback runs,
// so the callback sees the new discount, and the repaint comes last to show prices it may have
// changed.
void SalesDiscountEditor::edited(int position, const QString &text)
{
    if (!m_record || m_record->isViewMode || position >= m_cells.size())
        return;
    QLineEdit *field = m_fields.at(position);
    const QString limited = limitDiscountText(text);
    if (limited != text) {
        // Keeps the cursor where the user was typing. Putting a 9 after the point of "12.34" gives
        // "12.934" with the cursor at 4; the text becomes "12.93" and the cursor stays at 4. The
        // minimum covers a cursor beyond the shortened text.
        const int cursor = qMin(field->cursorPosition(), int(limited.size()));
        field->setText(limited);
        field->setCursorPosition(cursor);
    }
    SalesCell::discountOf(*m_record, m_cells.at(position).kind) = limited;
    if (m_onChanged)
        m_onChanged(m_record);
    update();
}

void SalesDiscountEditor::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(kFrame, 1));
    const QRect inner = rect().adjusted(1, 1, -2, -2);
    painter.drawRect(inner);
    if (m_cells.isEmpty())
        return;
    // cellRect leaves this pixel row free between the upper and lower halves, and likewise one
    // column to the left of each later cell, so the lines do not run under the fields.
    const int mid = cellRect(0, true).bottom() + 1;
    painter.drawLine(inner.left(), mid, inner.right(), mid);
    for (int i = 1; i < m_cells.size(); ++i) {
        const int x = cellRect(i, true).left() - 1;
        painter.drawLine(x, inner.top(), x, inner.bottom());
    }
    painter.setPen(Qt::black);
    const QStringList prices = priceTexts();
    for (int i = 0; i < prices.size(); ++i)
        painter.drawText(priceRect(i), Qt::AlignCenter, prices.at(i));
}

// --- SalesDiscountDelegate ---

SalesDiscountDelegate::SalesDiscountDelegate(InventoryTableModel *model,
                                             std::function<void(const InventoryRecordPtr &)> onChanged, QObject *parent)
    : InventoryCellDelegate(parent), m_model(model), m_onChanged(std::move(onChanged))
{
}

// Paints the sales cell without any widget, in the same arrangement as the editor: discounts
// above, prices below. A missing record leaves just the background and the row line.
void SalesDiscountDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintRowBackground(painter, option, index);
    const InventoryModel *record = recordOf(index);
    if (record) {
        const QList<SalesCell> cells = SalesCell::cellsFor(*record);
        const QRect box = salesBox(option.rect);
        painter->save();
        painter->fillRect(box, Qt::white);
        painter->setPen(QPen(kFrame, 1));
        painter->drawRect(box);
        const int mid = box.top() + box.height() / 2;
        painter->drawLine(box.left(), mid, box.right(), mid);
        // cellsFor returns two or four cells, so the divisor is never zero. Edges are rounded from
        // the exact width: a box 95 wide with four cells has them at 0, 24, 48, 71 and 95, without
        // gaps or overlaps.
        const double cellWidth = double(box.width()) / cells.size();
        painter->setFont(cellFont());
        for (int i = 0; i < cells.size(); ++i) {
            const int left = box.left() + qRound(i * cellWidth);
            const int right = box.left() + qRound((i + 1) * cellWidth);
            if (i > 0) {
                painter->setPen(QPen(kFrame, 1));
                painter->drawLine(left, box.top(), left, box.bottom());
            }
            const QRect upper(left, box.top(), right - left, mid - box.top());
            const QRect lower(left, mid, right - left, box.bottom() - mid);
            const QString &discount = SalesCell::discountOf(*record, cells.at(i).kind);
            // A field in view mode is disabled: its text greyed, its hint lighter still.
            painter->setPen(discount.isEmpty() ? QColor(AppColors::hintGrey) : QColor(AppColors::grey));
            painter->drawText(upper, Qt::AlignCenter, discount.isEmpty() ? cells.at(i).hint : discount);
            painter->setPen(Qt::black);
            painter->drawText(lower, Qt::AlignCenter, SalesCell::priceText(*record, cells.at(i).kind));
        }
        painter->restore();
    }
    paintRowLine(painter, option.rect);
}

// Returning null means no editor for a row without a record. Otherwise a pooled editor is
// preferred over building new fields.
QWidget *SalesDiscountDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    Q_UNUSED(option)
    const InventoryRecordPtr record = m_model ? m_model->recordAt(index.row()) : InventoryRecordPtr();
    if (!record)
        return nullptr;
    while (!m_spare.isEmpty()) {
        // Pool entries are guarded pointers, because a spare is a child of its parent widget and
        // may have been deleted with it. Such entries, and spares of another parent, are dropped
        // from the pool while searching.
        QPointer<SalesDiscountEditor> spare = m_spare.takeLast();
        if (spare && spare->parentWidget() == parent) {
            spare->setRecord(record);
            return spare;
        }
    }
    return new SalesDiscountEditor(record, m_onChanged, parent);
}

// Keeps the closed editor for createEditor instead of deleting it. The pool holds at most 64; with
// 70 closed and none reused in between, the last 6 go to the base class for deletion.
void SalesDiscountDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    auto *sales = qobject_cast<SalesDiscountEditor *>(editor);
    if (!sales || m_spare.size() >= 64) {
        InventoryCellDelegate::destroyEditor(editor, index);
        return;
    }
    sales->hide();
    // Lets go of the record, so a waiting spare neither holds on to it nor can write to it.
    sales->setRecord({});
    m_spare.append(sales);
}

// The editor already has its record from createEditor, so it re-reads that one and needs nothing
// from the index.
void SalesDiscountDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    Q_UNUSED(index)
    if (auto *sales = qobject_cast<SalesDiscountEditor *>(editor))
        sales->refresh();
}

void SalesDiscountDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The fields write the record as they are typed.
    Q_UNUSED(editor)
    Q_UNUSED(model)
    Q_UNUSED(index)
}

// One pixel larger than the painted box on each side. The editor draws its frame one pixel inside
// itself, so its top left corner falls on that of the painted frame.
void SalesDiscountDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(salesBox(option.rect).adjusted(-1, -1, 1, 1));
}

// --- RowActionsDelegate ---

RowActionsDelegate::RowActionsDelegate(InventoryTableModel *model, QObject *parent)
    : InventoryCellDelegate(parent), m_model(model)
{
}

// A record without a status has no return button, nor has one that is already "Being Returned".
bool RowActionsDelegate::showsReturn(const InventoryModel &record)
{
    return record.status && *record.status != QLatin1String("Being Returned");
}

// A square centred a quarter of the way across; purchaseRect uses the same side at three quarters.
// In a cell 60 by 30 the side is max(18, 20) = 20, capped at 26 by the height, which puts this
// square at x 5 to 24 and the other at x 35 to 54.
QRect RowActionsDelegate::returnRect(const QRect &cell)
{
    const int side = qMin(cell.height() - 4, qMax(18, cell.width() / 3));
    return QRect(cell.left() + cell.width() / 4 - side / 2, cell.center().y() - side / 2, side, side);
}

QRect RowActionsDelegate::purchaseRect(const QRect &cell)
{
    const int side = qMin(cell.height() - 4, qMax(18, cell.width() / 3));
    return QRect(cell.left() + 3 * cell.width() / 4 - side / 2, cell.center().y() - side / 2, side, side);
}

// The return area counts only when its button is drawn, while the purchase button is there for
// every record. In cells under 36 pixels wide the two squares overlap, and Return is tested first.
RowActionsDelegate::Button RowActionsDelegate::buttonAt(const InventoryModel &record, const QRect &cell,
                                                        const QPoint &pos)
{
    if (showsReturn(record) && returnRect(cell).contains(pos))
        return Button::Return;
    if (purchaseRect(cell).contains(pos))
        return Button::Purchase;
    return Button::None;
}

// Only stores the state; the caller has to repaint the rows concerned. With no button the row
// becomes -1, which matches no painted index.
void RowActionsDelegate::setHovered(int row, Button button)
{
    m_hoveredRow = button == Button::None ? -1 : row;
    m_hovered = button;
}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintRowBackground(painter, option, index);
    const InventoryModel *record = recordOf(index);
    if (record) {
        const bool hoverReturn = m_hoveredRow == index.row() && m_hovered == Button::Return;
        const bool hoverPurchase = m_hoveredRow == index.row() && m_hovered == Button::Purchase;
        const QColor grey(AppColors::grey);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (showsReturn(*record)) {
            const QRect target = returnRect(option.rect);
            // The click area may be larger than 18 pixels, but the arrow is not: it is centred
            // inside it at 18 or less.
            const int side = qMin(target.height(), 18);
            // Asking for the pixmap at the device's pixel ratio keeps the arrow sharp on
            // high-density screens. The scale by -1 then mirrors it left to right.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            const QPixmap arrow = AppIcons::pixmap(AppIcons::Kind::ReturnArrow, side, hoverReturn ? kCyan : grey, ratio)
                                      .transformed(QTransform::fromScale(-1, 1));
            const QRect place(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
            painter->drawPixmap(place, arrow);
        }
        QFont heavy = cellFont(true, 5);
        heavy.setWeight(QFont::Black);
        painter->setFont(heavy);
        painter->setPen(hoverPurchase ? kCyan : grey);
        painter->drawText(purchaseRect(option.rect), Qt::AlignCenter, QStringLiteral("P"));
        painter->restore();
    }
    paintRowLine(painter, option.rect);
}

// The buttons are not widgets, so their tooltips are chosen with the same hit test that buttonAt
// applies elsewhere. Other help events, and rows without a record, go to the base class.
bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const InventoryModel *record = recordOf(index);
    if (!record || !event || event->type() != QEvent::ToolTip)
        return InventoryCellDelegate::helpEvent(event, view, option, index);
    switch (buttonAt(*record, option.rect, event->pos())) {
    case Button::Return:
        QToolTip::showText(event->globalPos(), QStringLiteral("Returning ") + record->itemName(), view);
        return true;
    case Button::Purchase:
        QToolTip::showText(event->globalPos(), QStringLiteral("Purchasing ") + record->itemName(), view);
        return true;
    case Button::None:
        break;
    }
    // Between the buttons a tooltip still showing from one of them is removed, and the event
    // counts as handled so that no general cell tooltip takes its place.
    QToolTip::hideText();
    return true;
}

} // namespace InventoryByExpiry
