/*
 * Shows a field that counts the chosen items and, while open, a check-box list laid over the
 * window below it. The field keeps the keyboard focus and the list refuses it, so keys reach this
 * code through an event filter on the field and become highlight moves, toggles or a close. The
 * model and the row delegate store no labels or check marks but ask the owner at each read, so
 * selectionRebuilt() has to follow every data change to refresh the views. Model and field live as
 * long as the widget, while panel, list and layer are built anew at each opening.
 */
#include "widgets/dropdowns/common_multi_select_checkbox_dropdown.h"

#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kGrey(0xFF7F7F7F);
const QColor kErrorRed(AppColors::red);
const QColor kHighlight(33, 150, 243, 26); // blue at 10% opacity
constexpr int kListGap = 5;
constexpr int kFieldInsetLeft = 5;
constexpr int kArrowSize = 24;
} // namespace

// ---- the list's rows ----

class MultiSelectListModel : public QAbstractListModel {
public:
    explicit MultiSelectListModel(MultiSelectDropdownBase *owner) : QAbstractListModel(owner), m_owner(owner) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: only the invisible root has rows, so a valid parent reports none.
        return parent.isValid() ? 0 : m_owner->itemCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return m_owner->itemLabelAt(index.row());
        case Qt::CheckStateRole:
            return m_owner->isChosenAt(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::SizeHintRole:
            return QSize(0, MultiSelectDropdownBase::itemHeight);
        default:
            return {};
        }
    }
    // Compares the count last announced with the owner's present one. A different count needs a
    // full reset; with an equal count only labels or check marks can differ, so a change signal is
    // enough, from row 0 to 3 for four rows. An unchanged empty list signals nothing, as it has no
    // valid index.
    void refresh()
    {
        if (m_rows != rowCount()) {
            beginResetModel();
            m_rows = rowCount();
            endResetModel();
        } else if (m_rows > 0) {
            Q_EMIT dataChanged(index(0), index(m_rows - 1));
        }
    }

private:
    MultiSelectDropdownBase *m_owner;
    // The count the views were last told. rowCount() asks the owner instead, and refresh() needs
    // both to see a difference.
    int m_rows = 0;
};

// Paints the whole row itself and never calls the base paint. The highlight comes from the owner's
// index, not from the view's current item.
class MultiSelectRowDelegate : public QStyledItemDelegate {
public:
    MultiSelectRowDelegate(MultiSelectDropdownBase *owner, QObject *parent)
        : QStyledItemDelegate(parent), m_owner(owner)
    {
    }

    // Has to stay at itemHeight for each row, because scrollToHighlight() works out a row's
    // position as index times itemHeight.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(0, MultiSelectDropdownBase::itemHeight);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(2, 2, -2, -2);
        if (index.row() == m_owner->highlightedIndex())
            p->fillRect(option.rect, kHighlight);
        const bool chosen = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const int box = 18;
        const QRect check(row.right() - box - 6, row.center().y() - box / 2, box, box);
        // Label in grey 16, bold while chosen.
        const QFont font = TextStyle{kGrey, 16, chosen ? 700 : 400}.font();
        p->setFont(font);
        p->setPen(kGrey);
        // Keeps the label clear of the check box. In a row 200 wide starting at 0, the inset row
        // runs from 2 to 197, the box starts at 173 and the label ends at 165.
        const QRect text = row.adjusted(8, 0, -(box + 14), 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        // Check box in grey.
        p->setPen(QPen(kGrey, 2));
        if (chosen) {
            p->setBrush(kGrey);
            p->drawRoundedRect(check, 2, 2);
            p->drawPixmap(check, AppIcons::pixmap(AppIcons::Kind::Check, box, Qt::white, p->device()->devicePixelRatioF()));
        } else {
            p->setBrush(Qt::NoBrush);
            // Half of the 2 wide pen falls outside the outline, so moving it in by 1 keeps the
            // empty box within its 18 pixels.
            p->drawRoundedRect(QRectF(check).adjusted(1, 1, -1, -1), 2, 2);
        }
        p->restore();
    }

private:
    MultiSelectDropdownBase *m_owner;
};

// ---- the field ----

class MultiSelectDropdownBase::Field : public QWidget {
public:
    explicit Field(MultiSelectDropdownBase *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("multiSelectField"));
        // The owner's filter sees keys only while the field has the focus, so the field must be
        // reachable by Tab and by click.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const TextStyle style = Styles::getBodyStyleResponsive(Responsive::f(4));
        p.setFont(style.font());
        p.setPen(style.color);
        const QRect text = rect().adjusted(kFieldInsetLeft, 0, -kArrowSize - 2, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(style.font()).elidedText(m_owner->fieldText(), Qt::ElideRight, text.width()));
        p.drawPixmap(QPoint(width() - kArrowSize - 2, (height() - kArrowSize) / 2),
                     AppIcons::pixmap(AppIcons::Kind::ArrowDropDown, kArrowSize, Qt::black, devicePixelRatioF()));

        const double w = m_owner->currentBorderWidth();
        p.setPen(QPen(m_owner->currentBorderColor(), w));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the width and the full stroke
        // stays inside the widget. With a width of 2 and a height of 40, the underline lies at 39
        // and covers 38 to 40.
        const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        if (m_owner->options().isBoxed)
            p.drawRoundedRect(r, 5, 5);
        else
            p.drawLine(QPointF(0, r.bottom()), QPointF(width(), r.bottom()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        // closeDropdown() does not touch the focus, so it is taken here for the click that closes
        // the list as well.
        setFocus(Qt::MouseFocusReason);
        m_owner->toggleDropdown();
    }

private:
    MultiSelectDropdownBase *m_owner;
};

// ---- MultiSelectDropdownBase ----

MultiSelectDropdownBase::MultiSelectDropdownBase(QString hintText, double height, double width,
                                                 MultiSelectOptions options, QWidget *parent)
    : QWidget(parent), m_hintText(std::move(hintText)), m_height(height), m_width(width), m_options(std::move(options))
{
    // itemCount() is pure virtual and cannot be asked during this constructor. The model therefore
    // starts with a stored count of 0 until the derived constructor calls selectionRebuilt().
    m_model = new MultiSelectListModel(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Children spaced evenly around.
    row->addStretch(1);
    if (m_options.title) {
        m_title = new QLabel(*m_options.title, this);
        m_title->setObjectName(QStringLiteral("dropdownTitle"));
        TextStyle{kGrey, 16, 400}.applyTo(m_title);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(m_title);
        // Twice the outer stretch: 40 spare pixels are split into 10, 20 and 10.
        row->addStretch(2);
    }
    m_field = new Field(this);
    m_field->installEventFilter(this);
    row->addWidget(m_field);
    row->addStretch(1);
    // As wide as its content unless the owner gives it more.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    applySizes();
}

// The derived part is already destroyed here, so the item functions must no longer be called. The
// filter comes off first because the field, a child, outlives this body and could still send
// events. The layer goes while the model its list uses is still alive.
MultiSelectDropdownBase::~MultiSelectDropdownBase()
{
    m_field->removeEventFilter(this);
    if (m_layer)
        delete m_layer.data();
}

QString MultiSelectDropdownBase::fieldText() const
{
    // Counts the selection and not the ticked rows, so in the template a selected value missing
    // from the items still counts. One gives "1 item selected", three give "3 items selected".
    const int k = chosenCount();
    if (k <= 0)
        return m_hintText;
    return QString::number(k) + QStringLiteral(" item") + (k == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" selected");
}

// Null while the list is closed, and a new object after each opening.
QListView *MultiSelectDropdownBase::listView() const
{
    return m_list;
}

void MultiSelectDropdownBase::setHasError(bool hasError)
{
    m_options.hasError = hasError;
    m_field->update();
}

QColor MultiSelectDropdownBase::currentBorderColor() const
{
    return m_options.hasError ? kErrorRed : m_options.borderColor;
}

double MultiSelectDropdownBase::currentBorderWidth() const
{
    // Focus decides the width before the error does, whereas the colour looks at the error alone:
    // a focused field with an error is red and 2 wide.
    if (m_field->hasFocus())
        return 2;
    return m_options.hasError ? 1.5 : 1;
}

// Call it once the new data is in place, because the field, the model and the delegate read it
// back through the virtual functions.
void MultiSelectDropdownBase::selectionRebuilt()
{
    m_field->update();
    m_model->refresh();
    // If the items shrink from five to three while row 4 is highlighted, the highlight returns to
    // row 0. An empty list also gives 0, so users of the index must check the count first.
    if (m_highlightedIndex >= itemCount())
        m_highlightedIndex = 0;
    if (m_list)
        m_list->viewport()->update();
}

void MultiSelectDropdownBase::showEvent(QShowEvent *event)
{
    // During construction the widget may not yet be in its final window, so the title width that
    // depends on the window is worked out again here.
    applySizes();
    QWidget::showEvent(event);
}

void MultiSelectDropdownBase::applySizes()
{
    m_field->setFixedSize(qRound(m_width), qRound(m_height));
    if (m_title) {
        const QSizeF window = Responsive::windowSize(this);
        // Without a labelWidth, a window 1000 wide gives a title of 80.
        m_title->setFixedWidth(qRound(m_options.labelWidth.value_or(window.width() * 0.08)));
    }
}

void MultiSelectDropdownBase::toggleDropdown()
{
    if (m_isOpen)
        closeDropdown();
    else
        openDropdown();
}

void MultiSelectDropdownBase::openDropdown()
{
    createOverlayEntry();
    m_isOpen = true;
    m_highlightedIndex = 0;
    m_field->update();
    // Keys for the list arrive through the field, so it must hold the focus while the list is
    // open.
    m_field->setFocus(Qt::OtherFocusReason);
    QPointer<QListView> list = m_list;
    // Runs when control is back in the event loop. The list may have been closed by then, hence
    // the guarded pointer.
    QTimer::singleShot(0, this, [list] {
        if (list)
            list->verticalScrollBar()->setValue(0);
    });
}

void MultiSelectDropdownBase::createOverlayEntry()
{
    if (m_layer)
        delete m_layer.data();

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("multiSelectPanel"));
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setStyleSheet(QStringLiteral("#multiSelectPanel { background: white; border-radius: 4px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(4 * 2);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 80));
    panel->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListView(panel);
    list->setObjectName(QStringLiteral("multiSelectList"));
    // List, viewport and panel all refuse the focus; if one took it, the field would lose it and
    // onFocusChanged() would set about closing the list.
    list->setFocusPolicy(Qt::NoFocus);
    list->viewport()->setFocusPolicy(Qt::NoFocus);
    // A view does not own its model, so m_model survives this list and serves the next one.
    list->setModel(m_model);
    list->setItemDelegate(new MultiSelectRowDelegate(this, list));
    list->setUniformItemSizes(true);
    // Makes the scroll bar count in pixels, which scrollToHighlight() relies on.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setMouseTracking(false);
    list->setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid %1; border-radius: 4px; }")
                            .arg(Styles::cssColor(m_options.borderColor)));
    // The height does not follow the number of rows. The default of 300 shows six full rows (6 *
    // 48 = 288) and part of a seventh.
    const int height = qRound(m_options.dropdownHeight.value_or(kDefaultDropdownHeight));
    list->setFixedHeight(height);
    column->addWidget(list);
    panel->setFixedSize(qRound(m_width), height);
    connect(list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const int row = index.row();
        // toggleItem() ends in the owner's callback, which may delete this dropdown, so members
        // are touched again only if it still exists. The row was copied out before, as the toggle
        // can also reset the model.
        QPointer<MultiSelectDropdownBase> self(this);
        toggleItem(row);
        if (!self)
            return;
        setHighlight(row);
        m_field->setFocus(Qt::OtherFocusReason);
    });
    m_list = list;

    m_layer = new DropdownLayer(m_field, panel, DropdownLayer::belowLeft(kListGap), /*barrier=*/false);
    connect(m_layer.data(), &DropdownLayer::outsideClicked, this, [this] {
        if (m_isOpen)
            closeDropdown();
    });
}

// Hides at once but deletes later, because the call can come from the layer's own signal and the
// sender must outlive it. Both pointers are cleared by hand, since they would otherwise stay set
// until the deletion and a closed list would still look present.
void MultiSelectDropdownBase::closeDropdown()
{
    if (m_layer) {
        m_layer->hide();
        m_layer->deleteLater();
    }
    m_layer = nullptr;
    m_list = nullptr;
    m_isOpen = false;
    m_field->update();
}

void MultiSelectDropdownBase::toggleItem(int index)
{
    toggleAt(index);
}

void MultiSelectDropdownBase::setHighlight(int index)
{
    m_highlightedIndex = index;
    if (m_list)
        m_list->viewport()->update();
}

// Scrolls only as far as needed to show the whole highlighted row. With a viewport 298 high and an
// offset of 0, row 6 spans 288 to 336, so the bar moves to 38. Wrapping from the last row to row 0
// takes the first branch and goes back to 0.
void MultiSelectDropdownBase::scrollToHighlight()
{
    if (!m_list)
        return;
    QScrollBar *bar = m_list->verticalScrollBar();
    const int viewport = m_list->viewport()->height();
    const int top = m_highlightedIndex * itemHeight;
    const int offset = bar->value();
    if (top < offset)
        bar->setValue(top);
    else if (top + itemHeight > offset + viewport)
        bar->setValue(top + itemHeight - viewport);
}

// Returns true when the key is used up, and the filter then keeps it from the field.
bool MultiSelectDropdownBase::onKeyEvent(QKeyEvent *event)
{
    // A held key acts once: its repeats are not handled here and pass on to the field.
    if (event->isAutoRepeat())
        return false;
    const int key = event->key();
    const int count = itemCount();
    if (!m_isOpen) {
        if (key == Qt::Key_Return || key == Qt::Key_Space) {
            openDropdown();
            return true;
        }
        return false;
    }
    switch (key) {
    case Qt::Key_Down:
        if (count > 0) {
            // With three items, row 2 goes to 3 % 3 = 0.
            setHighlight((m_highlightedIndex + 1) % count);
            scrollToHighlight();
        }
        // Used up even when the list is empty, so the arrows do nothing else while it is open.
        return true;
    case Qt::Key_Up:
        if (count > 0) {
            // Adding count first avoids a negative remainder: from row 0 of three, (0 - 1 + 3) % 3
            // = 2.
            setHighlight((m_highlightedIndex - 1 + count) % count);
            scrollToHighlight();
        }
        return true;
    case Qt::Key_Space: {
        if (count > 0 && m_highlightedIndex < count)
            toggleItem(m_highlightedIndex);
        return true;
    }
    case Qt::Key_Return: {
        // The toggle may delete this dropdown through the owner's callback; the closing steps
        // below then must not run.
        QPointer<MultiSelectDropdownBase> self(this);
        if (count > 0 && m_highlightedIndex < count)
            toggleItem(m_highlightedIndex);
        if (!self)
            return true;
        closeDropdown();
        m_field->setFocus(Qt::OtherFocusReason);
        return true;
    }
    case Qt::Key_Escape:
        closeDropdown();
        m_field->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        // Tab and other keys keep their usual effect. If one moves the focus away,
        // onFocusChanged() closes the list.
        return false;
    }
}

void MultiSelectDropdownBase::onFocusChanged(bool focused)
{
    m_field->update();
    if (focused || !m_isOpen)
        return;
    // A click in the list gives the focus back before this runs.
    QPointer<MultiSelectDropdownBase> self(this);
    // Focus and open state are checked again when the timer fires, because either may have changed
    // since the focus was lost.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_field->hasFocus() && self->m_isOpen)
            self->closeDropdown();
    });
}

bool MultiSelectDropdownBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (onKeyEvent(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::ShortcutOverride: {
            // Keys the list handles win over application shortcuts while it is open.
            auto *key = static_cast<QKeyEvent *>(event);
            if (m_isOpen && !key->isAutoRepeat()
                && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Space
                    || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                // Accepting makes Qt deliver the key as an ordinary press, which then reaches
                // onKeyEvent(). While the list is closed, shortcuts keep these keys.
                event->accept();
                return true;
            }
            break;
        }
        // Focus events are only watched; they go on to the field as usual.
        case QEvent::FocusIn:
            onFocusChanged(true);
            break;
        case QEvent::FocusOut:
            onFocusChanged(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

DropdownLayer *MultiSelectDropdownBase::listLayer() const
{
    return m_layer;
}
