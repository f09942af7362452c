/*
 * Shows a purchase list of any length through a small pool of reused row widgets. The scroll bar's
 * value decides which listed position sits in the top row; place() moves the pool to match, and
 * bind() fills each widget from the controller's model. Edits and presses go the other way: a
 * row's handlers pass its current position to the controller. The rows read the model only when
 * they are bound, so refresh() has to follow a change to the listed items. An event filter on the
 * cells takes Tab over from Qt, so the walk can reach rows that are still scrolled out of view.
 */
#include "purchase/list/views/purchase_list_rows.h"

#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "widgets/app_icons.h"
#include "widgets/focus_helper.h"
#include "widgets/search/common_search.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWheelEvent>

namespace {

using Rows = PurchaseListRows;

// A choice no option equals, so the boxes offer no "+ Create New Sku".
const QString kNoCreateNew = QStringLiteral("\x01none");

// A QRgb carries alpha in its top byte, which the mask drops, and the zero padding keeps six
// digits: 0xFF00800A becomes "#00800a".
QString hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Strong focus lets a click as well as Tab give the button the keys; a QToolButton takes only Tab
// focus by default.
QToolButton *iconButton(AppIcons::Kind kind, QRgb colour, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(AppIcons::icon(kind, QColor(colour)));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QPushButton *textButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The height is capped at 44 - 4 = 40 pixels, which is what the row's top and bottom margins of 2
// leave free.
QLabel *twoLineLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setMaximumHeight(Rows::kRowHeight - 4);
    return label;
}

// Up to two lines of the width, the rest cut with an ellipsis.
QString fitTwoLines(const QString &text, const QLabel *label)
{
    // The text may use twice the label's width less two average characters, which leaves slack for
    // the line break. At a width of 200 and an average character of 8 pixels that is 384 pixels.
    // The floor of 20 keeps the sum positive for a label that has almost no width yet.
    const QFontMetrics metrics(label->font());
    const int width = qMax(20, label->width());
    if (metrics.horizontalAdvance(text) <= width * 2 - metrics.averageCharWidth() * 2)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2);
}

} // namespace

// ---- one row ----

int PurchaseListRows::stretchOf(Column column)
{
    // The entries stand in the order of the Column values, so a column added to the enum needs its
    // number at the same place here. They sum to 95, so spare width goes to the SKU column as 24
    // parts in 95. ColumnCount itself is not a valid argument.
    static const int stretch[ColumnCount] = {3, 4, 3, 24, 11, 11, 22, 9, 4, 4};
    return stretch[column];
}

// Tries a date-time with milliseconds, then one without, then a bare date. The day is taken as
// written, with no conversion to local time, so 2025-03-05T23:30:00Z gives "5 Mar 2025" in every
// time zone. The C locale keeps the month names English.
QString PurchaseListRow::formatDate(const QString &isoText)
{
    QDateTime moment = QDateTime::fromString(isoText.trimmed(), Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(isoText.trimmed(), Qt::ISODate);
    QDate date = moment.isValid() ? moment.date() : QDate::fromString(isoText.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return isoText;
    return QLocale::c().toString(date, QStringLiteral("d MMM yyyy"));
}

// An item without a creator counts as made by the system, even if it has an updater. Otherwise the
// name and the time fall back to the creation values separately, so an item never updated reads
// "Last Updated by" its creator, with the creation date.
QString PurchaseListRow::infoText(const PurchaseOrderModel &item)
{
    if (item.createdBy.isEmpty())
        return QStringLiteral("Systematic creation");
    const QString &by = item.updatedBy.isEmpty() ? item.createdBy : item.updatedBy;
    const QString &when = item.updatedTime.isEmpty() ? item.createdTime : item.updatedTime;
    return QStringLiteral("Last Updated by ") + by + QStringLiteral(" on ") + formatDate(when);
}

// Builds the widgets once for the given kind; bind() later changes only what they show. The
// handlers therefore read m_position when they run instead of capturing it, and do nothing while
// it is -1, when the row shows no item.
PurchaseListRow::PurchaseListRow(PurchaseListController &controller, PurchaseListRows::Kind kind, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_kind(kind)
{
    const bool list = kind == Rows::Kind::PurchaseList;
    setFixedHeight(Rows::kRowHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    // The lambdas hold the row through this pointer, which turns null when the row is destroyed,
    // so one that runs later finds no row and does nothing.
    const QPointer<PurchaseListRow> self(this);
    auto add = [layout](QWidget *w, Rows::Column column) { layout->addWidget(w, Rows::stretchOf(column)); };
    auto blank = [this]() { return new QWidget(this); };

    if (list) {
        m_tick = new QCheckBox(this);
        m_tick->setObjectName(QStringLiteral("rowTick"));
        m_tick->setFocusPolicy(Qt::StrongFocus);
        // clicked, unlike toggled, is not emitted by setChecked(), so filling the box in bind() is
        // never reported to the controller as a choice.
        connect(m_tick, &QCheckBox::clicked, this, [self](bool on) {
            if (self && self->m_position >= 0)
                self->m_controller.setRowTicked(self->m_position, on);
        });
        m_stops[Rows::Tick] = m_tick;
        add(m_tick, Rows::ColTick);
    } else {
        // An empty widget holds the column's share of the width, so both kinds of row keep the
        // same ten columns.
        add(blank(), Rows::ColTick);
    }
    m_sNo = new QLabel(this);
    m_sNo->setObjectName(QStringLiteral("sNo"));
    add(m_sNo, Rows::ColSNo);
    if (list) {
        m_info = new QLabel(this);
        m_info->setObjectName(QStringLiteral("info"));
        m_info->setPixmap(AppIcons::pixmap(AppIcons::Kind::Info, 18, QColor(AppColors::grey)));
        add(m_info, Rows::ColInfo);

        // The option source ignores the typed text and returns the model's suggestions as they
        // stand. Typing reaches the controller through textEdited below, and place() reloads the
        // options of the focused box.
        auto *sku = new CommonSearch<QString>(
            [self](QString) -> QCoro::Task<QList<QString>> {
                QList<QString> options;
                if (self)
                    options = self->m_controller.model().skuSuggestions();
                co_return options;
            },
            [](const QString &name) { return name; },
            [self](const QString &name) {
                if (self && self->m_position >= 0)
                    self->m_controller.onSkuChosen(self->m_position, name);
            },
            kNoCreateNew, {}, {}, this);
        // No focus policy of its own: set on the box it would pass to its field, which then ignores clicks.
        sku->setObjectName(QStringLiteral("skuName"));
        sku->field()->setObjectName(QStringLiteral("skuNameField"));
        // textEdited is emitted for the user's typing and not for setText(), so bind() can fill
        // the field without the controller taking it for an edit.
        connect(sku->field(), &QLineEdit::textEdited, this, [self](const QString &text) {
            if (self && self->m_position >= 0)
                self->m_controller.onSkuTextChanged(self->m_position, text);
        });
        m_skuSearch = sku;
        // The inner field is the stop, not the box around it, because the field is what receives
        // the focus and the key events that the filter compares against.
        m_stops[Rows::SkuName] = sku->field();
        add(sku, Rows::ColSku);
    } else {
        add(blank(), Rows::ColInfo);
        m_skuLabel = twoLineLabel(QStringLiteral("skuNameText"), this);
        add(m_skuLabel, Rows::ColSku);
    }
    m_current = twoLineLabel(QStringLiteral("currentQuantity"), this);
    add(m_current, Rows::ColCurrent);
    if (list) {
        m_buying = new QLineEdit(this);
        m_buying->setObjectName(QStringLiteral("buyingQuantity"));
        connect(m_buying, &QLineEdit::textEdited, this, [self](const QString &text) {
            if (self && self->m_position >= 0)
                self->m_controller.onQuantityTextChanged(self->m_position, text);
        });
        m_stops[Rows::BuyingQty] = m_buying;
        add(m_buying, Rows::ColBuying);

        // Unlike the SKU box, this one passes the typed text on, and the controller picks the
        // choices for it.
        auto *supplier = new CommonSearch<QString>(
            [self](QString text) -> QCoro::Task<QList<QString>> {
                QList<QString> options;
                if (self)
                    options = self->m_controller.supplierChoicesFor(text);
                co_return options;
            },
            [](const QString &name) { return name; },
            [self](const QString &name) {
                if (self && self->m_position >= 0)
                    self->m_controller.onSupplierChosen(self->m_position, name);
            },
            kNoCreateNew, {}, {}, this);
        supplier->setObjectName(QStringLiteral("supplier"));
        supplier->field()->setObjectName(QStringLiteral("supplierField"));
        connect(supplier->field(), &QLineEdit::textEdited, this, [self](const QString &text) {
            if (self && self->m_position >= 0)
                self->m_controller.onSupplierTextChanged(self->m_position, text);
        });
        m_supplierSearch = supplier;
        m_stops[Rows::Supplier] = supplier->field();
        add(supplier, Rows::ColSupplier);
    } else {
        m_buyingLabel = twoLineLabel(QStringLiteral("buyingQuantityText"), this);
        add(m_buyingLabel, Rows::ColBuying);
        m_supplierLabel = twoLineLabel(QStringLiteral("supplierText"), this);
        add(m_supplierLabel, Rows::ColSupplier);
    }

    // Both kinds use the same stop and column for this button; only its text, its name and the
    // controller call differ.
    QPushButton *later = list ? textButton(QStringLiteral("Buy Later"), QStringLiteral("buyLater"), this)
                              : textButton(QStringLiteral("Buy Now"), QStringLiteral("buyNow"), this);
    connect(later, &QPushButton::clicked, this, [self, list] {
        if (!self || self->m_position < 0)
            return;
        if (list)
            self->m_controller.onBuyLater(self->m_position);
        else
            self->m_controller.onBuyNow(self->m_position);
    });
    m_stops[Rows::BuyLaterOrNow] = later;
    add(later, Rows::ColBuyLater);

    QToolButton *remove = iconButton(AppIcons::Kind::Delete, AppColors::grey, QStringLiteral("delete"), this);
    remove->setToolTip(QStringLiteral("Delete"));
    connect(remove, &QToolButton::clicked, this, [self, list] {
        if (!self || self->m_position < 0)
            return;
        if (list)
            self->m_controller.deleteRow(self->m_position);
        else
            self->m_controller.onDeleteBuyLaterItem(self->m_position);
    });
    m_stops[Rows::Delete] = remove;
    add(remove, Rows::ColDelete);

    QToolButton *move = iconButton(AppIcons::Kind::ArrowForward, AppColors::brown, QStringLiteral("move"), this);
    move->setToolTip(QStringLiteral("Move to purchase order"));
    connect(move, &QToolButton::clicked, this, [self, list] {
        if (!self || self->m_position < 0)
            return;
        if (list)
            self->m_controller.moveRow(self->m_position);
        else
            self->m_controller.moveBuyLaterRow(self->m_position);
    });
    m_stops[Rows::Move] = move;
    add(move, Rows::ColMove);
}

QWidget *PurchaseListRow::stop(PurchaseListRows::Cell cell) const
{
    return m_stops[cell];
}

// A position counts within the listed rows, and the list entry there is the index into
// allPurchaseItems(). With a list of 4 and 9, position 1 shows item 9 under the serial number 2.
void PurchaseListRow::bind(int position)
{
    const PurchaseViewModel &model = m_controller.model();
    const QList<int> &positions =
        m_kind == Rows::Kind::PurchaseList ? model.purchaseOrderList1() : model.buyLaterList();
    if (position < 0 || position >= positions.size()) {
        // Rows past the end of the list are hidden, and -1 makes their handlers and cellOf() pass
        // over them until a later bind gives them an item.
        m_position = -1;
        hide();
        return;
    }
    m_position = position;
    const PurchaseOrderModel &item = model.allPurchaseItems().at(positions.at(position));
    m_sNo->setText(QString::number(position + 1));
    // Texts are set only when they differ, so a field being typed in keeps its cursor.
    auto setField = [](QLineEdit *field, const QString &text) {
        if (field->text() != text) {
            field->setText(text);
            // setText() leaves the cursor at the end, which would scroll a long name to its tail.
            // A field without the focus goes back to showing its beginning.
            if (!field->hasFocus())
                field->setCursorPosition(0);
        }
    };
    m_current->setText(item.currentQuantityInput);
    if (m_kind == Rows::Kind::PurchaseList) {
        // Showing the stored state is not a user's choice, so the box stays silent while it is
        // set.
        const QSignalBlocker blocker(m_tick);
        m_tick->setChecked(item.isSelected);
        m_info->setToolTip(infoText(item));
        setField(m_skuSearch->field(), item.medicineNameInput);
        // The name of an item from the server is fixed, while its quantity and supplier can still
        // be edited. The flag is set on each bind because the same widget may show a local item
        // next.
        m_skuSearch->field()->setReadOnly(item.isFromServer);
        setField(m_buying, item.buyingQuantityInput);
        setField(m_supplierSearch->field(), item.supplierNameInput);
    } else {
        // The cut depends on the label's current width, so a resize has to bind the rows again.
        // The tooltip keeps the full name.
        m_skuLabel->setText(fitTwoLines(item.medicineNameInput, m_skuLabel));
        m_skuLabel->setToolTip(item.medicineNameInput);
        m_buyingLabel->setText(item.buyingQuantityInput);
        m_supplierLabel->setText(fitTwoLines(item.supplierNameInput, m_supplierLabel));
        m_supplierLabel->setToolTip(item.supplierNameInput);
    }
    show();
}

// ---- the rows ----

PurchaseListRows::PurchaseListRows(PurchaseListController &controller, Kind kind, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_kind(kind)
{
    setObjectName(kind == Kind::PurchaseList ? QStringLiteral("purchaseListRows") : QStringLiteral("buyLaterRows"));
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("rowsBody"));
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("rowsScroll"));
    m_scroll->setSingleStep(kRowHeight);
    // The bar stays out of the focus chain, so the keys remain with the cells while it is dragged.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // One sheet for every row: under the pointer and with the keys a button is highlighted.
    setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton:hover { background: %1; border-radius: 4px; }"
                                 " QToolButton:focus { background: %2; border-radius: 4px; }"
                                 " QPushButton { text-decoration: underline; color: %3; border: none; }"
                                 " QPushButton:focus { background: %2; }")
                      .arg(hex(AppColors::paleGreen), hex(AppColors::focus), hex(AppColors::brown)));
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] {
        place();
    });
    // The scroll position outlives the screen: the working list is kept too.
    PurchaseViewModel &model = m_controller.model();
    // Read before the handler below is connected, since from then on any change of the bar
    // overwrites the kept value.
    const int kept = kind == Kind::PurchaseList ? model.purchaseListScroll : model.buyLaterListScroll;
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        PurchaseViewModel &m = m_controller.model();
        (m_kind == Kind::PurchaseList ? m.purchaseListScroll : m.buyLaterListScroll) = value;
    });
    refresh();
    // refresh() has to come first, because setValue() is clamped to the range: against a scroll
    // bar's default maximum of 99, a kept 880 would end up as 99.
    m_scroll->setValue(kept);
}

// The order of these lists is the Tab order, and moveTab() calculates with places in them. The
// enum values won't do for that: BuyLaterOrNow is 4 in the enum but comes first in the later list.
const QList<PurchaseListRows::Cell> &PurchaseListRows::cellsOf(Kind kind)
{
    static const QList<Cell> list{Tick, SkuName, BuyingQty, Supplier, BuyLaterOrNow, Delete, Move};
    static const QList<Cell> later{BuyLaterOrNow, Delete, Move};
    return kind == Kind::PurchaseList ? list : later;
}

const QList<int> &PurchaseListRows::positions() const
{
    const PurchaseViewModel &model = m_controller.model();
    return m_kind == Kind::PurchaseList ? model.purchaseOrderList1() : model.buyLaterList();
}

int PurchaseListRows::count() const
{
    return int(positions().size());
}

// A row partly scrolled off the top still counts as the first: at a value of 100, 100 / 44 gives
// position 2.
int PurchaseListRows::firstShown() const
{
    return m_scroll->value() / kRowHeight;
}

// Two rows are added because both the top and the bottom one can be cut. A body of 450 pixels
// scrolled 40 into a row touches 12 rows, and 450 / 44 + 2 is 12. The pool only grows; after the
// body shrinks, the surplus rows are still bound but lie below its edge.
void PurchaseListRows::ensureRowWidgets()
{
    const int needed = qMax(1, m_body->height() / kRowHeight + 2);
    while (m_rows.size() < needed) {
        auto *row = new PurchaseListRow(m_controller, m_kind, m_body);
        // The number names the widget in the pool, not the item: "row0" is the top row wherever
        // the list is scrolled.
        row->setObjectName(QStringLiteral("row%1").arg(m_rows.size()));
        for (const Cell cell : cellsOf(m_kind))
            if (QWidget *stop = row->stop(cell))
                stop->installEventFilter(this);
        row->hide();
        m_rows.append(row);
    }
}

// The range ends where the last row touches the bottom: 100 rows in a body of 440 pixels give 4400
// - 440 = 3960. place() is called outright because setRange() emits valueChanged only if it has to
// pull the value back, which alone would miss items that changed in place.
void PurchaseListRows::refresh()
{
    const int total = count() * kRowHeight;
    m_scroll->setRange(0, qMax(0, total - m_body->height()));
    m_scroll->setPageStep(qMax(kRowHeight, m_body->height()));
    m_scroll->setVisible(total > m_body->height());
    place();
}

void PurchaseListRows::place()
{
    // Binding rows or reloading options may lead back here; the nested call returns and the outer
    // one finishes the pass.
    if (m_placing)
        return;
    m_placing = true;
    ensureRowWidgets();
    const int first = firstShown();
    // The part of the first row that is scrolled away. At a value of 100 it is 12, so the first
    // widget sits at -12 with position 2 and the next at 32 with position 3.
    const int offset = m_scroll->value() % kRowHeight;
    for (int k = 0; k < m_rows.size(); ++k) {
        PurchaseListRow *row = m_rows[k];
        row->setGeometry(0, k * kRowHeight - offset, m_body->width(), kRowHeight);
        row->bind(first + k);
    }
    // The boxes' options follow the suggestions, so a search reply shows as it arrives.
    if (m_kind == Kind::PurchaseList)
        for (PurchaseListRow *row : std::as_const(m_rows))
            if (row->skuSearch() && row->skuSearch()->field()->hasFocus())
                row->skuSearch()->reloadOptions();
    m_placing = false;
}

// The bar's width is kept free even while the bar is hidden, so the columns don't shift when it
// appears. The body gets its size before refresh(), which calculates the range from its height.
void PurchaseListRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int barWidth = m_scroll->sizeHint().width();
    m_scroll->setGeometry(width() - barWidth, 0, barWidth, height());
    m_body->setGeometry(0, 0, width() - barWidth, height());
    refresh();
}

void PurchaseListRows::wheelEvent(QWheelEvent *event)
{
    // One notch of a common wheel is 120 units and moves one row. Turning the wheel away from the
    // user is positive and lowers the value, so 240 goes up by 88 pixels.
    m_scroll->setValue(m_scroll->value() - event->angleDelta().y() / 120 * kRowHeight);
    event->accept();
}

// Scrolls no further than needed. With a body of 440 pixels at value 0, position 10 spans 440 to
// 484, so the value becomes 44. The change of value runs place() at once, which is why the widgets
// are searched only afterwards, by the position they are bound to.
PurchaseListRow *PurchaseListRows::rowFor(int position)
{
    if (position < 0 || position >= count())
        return nullptr;
    const int top = position * kRowHeight;
    if (top < m_scroll->value())
        m_scroll->setValue(top);
    else if (top + kRowHeight > m_scroll->value() + m_body->height())
        m_scroll->setValue(top + kRowHeight - m_body->height());
    for (PurchaseListRow *row : std::as_const(m_rows))
        if (row->position() == position)
            return row;
    return nullptr;
}

// The widget stands for this position only until the next scroll or refresh, so callers should ask
// again instead of keeping it.
QWidget *PurchaseListRows::cellWidget(int position, Cell cell)
{
    PurchaseListRow *row = rowFor(position);
    return row ? row->stop(cell) : nullptr;
}

// False when the position is not listed or this kind of row has no such cell.
bool PurchaseListRows::focusCell(int position, Cell cell, Qt::FocusReason reason)
{
    QWidget *target = cellWidget(position, cell);
    if (!target)
        return false;
    target->setFocus(reason);
    return true;
}

// Compares the widgets themselves and returns the position shown at this moment, so the answer
// stays right after rows have been reused.
std::optional<std::pair<int, PurchaseListRows::Cell>> PurchaseListRows::cellOf(const QWidget *widget) const
{
    for (const PurchaseListRow *row : m_rows)
        if (row->position() >= 0)
            for (const Cell cell : cellsOf(m_kind))
                if (row->stop(cell) == widget)
                    return std::make_pair(row->position(), cell);
    return std::nullopt;
}

// Stops in visual order: a row's cells left to right, then the next row.
bool PurchaseListRows::moveTab(int position, Cell cell, bool forward)
{
    const QList<Cell> &cells = cellsOf(m_kind);
    const int perRow = int(cells.size());
    // Numbers the stops through the whole list. With seven per row, Delete in row 2 is 2 * 7 + 5 =
    // 19; one step on is 20, Move in the same row, and the next is 21, the tick box of row 3.
    int index = position * perRow + int(cells.indexOf(cell));
    index += forward ? 1 : -1;
    if (index < 0 || index >= count() * perRow) {
        leave(forward);
        return true;
    }
    focusCell(index / perRow, cells[index % perRow], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool PurchaseListRows::enter(bool first)
{
    const QList<Cell> &cells = cellsOf(m_kind);
    if (count() == 0)
        return false;
    return first ? focusCell(0, cells.first(), Qt::TabFocusReason)
                 : focusCell(count() - 1, cells.last(), Qt::BacktabFocusReason);
}

void PurchaseListRows::leave(bool forward)
{
    if (onLeave && onLeave(forward))
        return;
    // The first control outside the rows, in the window's chain.
    QWidget *from = QApplication::focusWidget();
    if (!from)
        return;
    // Without a set widget, or once it is destroyed, the rows themselves count as the area to
    // leave.
    const QWidget *outside = m_outside ? m_outside.data() : this;
    // The focus chain is a ring, so the walk ends when it is back at its start. If no control
    // qualifies, the focus stays where it was.
    for (QWidget *w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w == outside || outside->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !FocusHelper::canTakeFocus(w))
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

// Sees the key presses of the stops before they do. Returning true uses the key up; otherwise Qt
// would also move the focus by its own chain, which knows the pool's widgets but not the rows
// still to be scrolled in.
bool PurchaseListRows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both forms count as
    // backwards.
    const bool backtab = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    const bool tab = !backtab && key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!tab && !backtab) {
        // Enter presses a focused button or toggles the tick box.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The tick box is a QAbstractButton too, so click() toggles it and emits clicked. A
            // line edit is not one and gets Enter itself.
            if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
                button->click();
                return true;
            }
        }
        return false;
    }
    const std::optional<std::pair<int, Cell>> cell = cellOf(qobject_cast<QWidget *>(watched));
    if (!cell)
        return false;
    return moveTab(cell->first, cell->second, tab);
}
