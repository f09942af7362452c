/*
 * Runs a search field that asks for options as its value changes and shows them in a list, while
 * the keyboard focus stays in the field. Edits start a zero-delay timer that leads to
 * askForOptions and requestOptions; optionsTaken then highlights the first option and shows or
 * hides the list. Keys and presses on default rows both end in choose, which closes the list
 * before it acts on the option. AdaptiveOptionsView places and scrolls the list, and a
 * DropdownLayer keeps it beside the field.
 */
#include "widgets/search/common_search.h"

#include "core/utils/fire_and_forget.h"
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/focus_helper.h"
#include "widgets/search/create_new_sku_dialog.h"
#include "widgets/search/next_control.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCenterScrollMs = 150;
// Bound on the rows counted for the list height: beyond it the list is at its limit anyway.
constexpr int kMaxCountedRows = 1000;

void refuseFocus(QWidget *widget)
{
    // The field closes its list when it loses the focus, so a row that took the focus on a click
    // would close the list under the pointer. Only children present now are covered, so a row must
    // be complete when it is passed in.
    widget->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setFocusPolicy(Qt::NoFocus);
}

// A default row: the label on the highlight colour when highlighted; a press chooses it.
class OptionRow : public QLabel {
public:
    OptionRow(const QString &text, bool highlighted, std::function<void()> onPress)
        : QLabel(text), m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("commonSearchOption"));
        setContentsMargins(12, 8, 12, 8);
        // Labels are data, so any markup in them is shown as written.
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        setProperty("highlighted", highlighted);
        if (highlighted) {
            // The label paints its Window colour only with this set; without it the highlight
            // background would be missing.
            setAutoFillBackground(true);
            QPalette p = palette();
            p.setColor(QPalette::Window, p.color(QPalette::Highlight));
            p.setColor(QPalette::WindowText, p.color(QPalette::HighlightedText));
            setPalette(p);
        }
    }

protected:
    // On press, not on release: the field keeps the focus throughout.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            QLabel::mousePressEvent(event);
            return;
        }
        event->accept();
        if (m_onPress)
            m_onPress();
    }

private:
    std::function<void()> m_onPress;
};

} // namespace

// ---- AdaptiveOptionsView ----

OptionsListPlacement AdaptiveOptionsView::place(const std::optional<QRect> &fieldInWindow, int windowHeight,
                                                int optionCount, int verticalOffset, int maxDropdownHeight)
{
    // A missing or empty rectangle means the field has no usable geometry yet. The fallback size
    // and a full allowance of space then make the list open below.
    const bool laidOut = fieldInWindow && !fieldInWindow->isEmpty();
    const QPoint topLeft = laidOut ? fieldInWindow->topLeft() : QPoint(0, 0);
    const int fieldWidth = laidOut ? fieldInWindow->width() : kUnplacedWidth;
    const int fieldHeight = laidOut ? fieldInWindow->height() : kUnplacedHeight;
    const int spaceBelow = laidOut ? windowHeight - (topLeft.y() + fieldHeight) : maxDropdownHeight;

    OptionsListPlacement p;
    // With a window height of 600, a field ending at 500 and a maximum of 200, only 100 remains
    // below, so the list goes above with the full 200 as its limit.
    p.above = laidOut && spaceBelow - kRoomMargin < maxDropdownHeight;
    p.limit = p.above ? maxDropdownHeight : qBound(kMinLimitBelow, spaceBelow, maxDropdownHeight);
    // At least one row's height is kept even for no options. The bounds must stay in order, so
    // maxDropdownHeight must not be less than kRowHeight, nor less than kMinLimitBelow for a list
    // below.
    p.listHeight = qBound(kRowHeight, kRowHeight * qBound(0, optionCount, kMaxCountedRows), p.limit);
    // Above, the list ends verticalOffset above the field's top edge.
    const int top = p.above ? topLeft.y() - p.listHeight - verticalOffset : topLeft.y() + fieldHeight;
    p.geometry = QRect(topLeft.x(), top, fieldWidth, p.listHeight);
    return p;
}

AdaptiveOptionsView *AdaptiveOptionsView::create(QWidget *fieldFocusNode, int optionCount, int highlightedIndex,
                                                  RowBuilder rows, int verticalOffset, QWidget *fieldContainer,
                                                  int maxDropdownHeight, std::shared_ptr<OptionsListScroll> scroll)
{
    // The container, when given, sets the list's position and width in place of the inner field.
    // With neither widget there is nothing to attach to, and the caller gets null.
    QWidget *field = fieldContainer ? fieldContainer : fieldFocusNode;
    if (!field)
        return nullptr;
    return new AdaptiveOptionsView(field, optionCount, highlightedIndex, std::move(rows), verticalOffset,
                                   maxDropdownHeight, std::move(scroll));
}

AdaptiveOptionsView::AdaptiveOptionsView(QWidget *field, int optionCount, int highlightedIndex, RowBuilder rows,
                                         int verticalOffset, int maxDropdownHeight,
                                         std::shared_ptr<OptionsListScroll> scroll)
    : m_field(field),
      m_builder(std::move(rows)),
      m_highlighted(highlightedIndex),
      m_offset(verticalOffset),
      m_maxHeight(maxDropdownHeight),
      m_scroll(std::move(scroll))
{
    setObjectName(QStringLiteral("adaptiveOptionsView"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, Qt::white);
    surface.setColor(QPalette::Base, Qt::white);
    setPalette(surface);

    auto *content = new QWidget(this);
    content->setFocusPolicy(Qt::NoFocus);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    for (int i = 0; i < optionCount; ++i) {
        QWidget *row = buildRow(i);
        m_rows << row;
        m_column->addWidget(row);
    }
    m_column->addStretch(1);
    setWidget(content);

    // The offset lives in a shared object, so a list built later with the same object can start
    // where this one was left.
    if (m_scroll)
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (m_scroll)
                m_scroll->offset = value;
        });

    // The layer's position callback reads m_placement, so a first placement is worked out before
    // the layer is created.
    updatePlacement();
    // The layer keeps the list beside the field as the window moves and resizes.
    QPointer<AdaptiveOptionsView> self(this);
    m_layer = new DropdownLayer(
        field, this,
        [self](const QRect &fieldInWindow, const QSize &panelSize) {
            if (!self)
                return QPoint();
            // The layer is told of every ancestor that moves (a section above
            // folding away): the list follows its field from where it is now.
            if (self->m_placedFor != std::optional<QRect>(fieldInWindow) && !fieldInWindow.isEmpty() && self->m_field
                && self->m_field->isVisible()) {
                // The new placement is computed at once, so this call already answers with the
                // right position. Resizing is queued because updatePlacement itself asks the layer
                // to reposition.
                QWidget *window = self->m_field->window();
                self->m_placedFor = fieldInWindow;
                self->m_placement = place(fieldInWindow, window ? window->height() : 0,
                                          static_cast<int>(self->m_rows.size()), self->m_offset, self->m_maxHeight);
                QMetaObject::invokeMethod(self, &AdaptiveOptionsView::updatePlacement, Qt::QueuedConnection);
            }
            const OptionsListPlacement p = self->m_placement;
            const QSize wanted = self->size();
            if (wanted != panelSize)
                QMetaObject::invokeMethod(self, &AdaptiveOptionsView::updatePlacement, Qt::QueuedConnection);
            // A list above is aligned by its lower edge, so one shorter than planned still sits
            // against the field. With a top of 100, a planned height of 200 and a panel of 120,
            // bottom() is 299 and the result is 180.
            return QPoint(p.geometry.left(), p.above ? p.geometry.bottom() + 1 - panelSize.height() : p.geometry.top());
        },
        false);
    m_layer->setFocusPolicy(Qt::NoFocus);
    // Ancestors moving or the window resizing may change the side and the room.
    field->installEventFilter(this);
    if (QWidget *window = field->window(); window && window != field)
        window->installEventFilter(this);

    // Read now, because scroll bar changes before the timer fires can overwrite the shared offset.
    // Setting the value waits for the event loop, since the bar's range depends on the laid-out
    // rows.
    const int start = m_scroll ? m_scroll->offset : 0;
    QTimer::singleShot(0, this, [this, start] {
        verticalScrollBar()->setValue(start);
        scrollToHighlighted();
    });
}

QWidget *AdaptiveOptionsView::buildRow(int index)
{
    // A builder that is absent or returns null yields an empty widget, which keeps positions in
    // m_rows equal to option indexes.
    QWidget *row = m_builder ? m_builder(index, index == m_highlighted) : nullptr;
    if (!row)
        row = new QWidget;
    refuseFocus(row);
    return row;
}

void AdaptiveOptionsView::setHighlightedIndex(int index)
{
    if (index == m_highlighted)
        return;
    const int previous = m_highlighted;
    m_highlighted = index;
    // Only the row losing the highlight and the row gaining it are rebuilt. An index outside the
    // list, such as -1 for no highlight, is skipped.
    for (int i : {previous, index}) {
        if (i < 0 || i >= m_rows.size())
            continue;
        QWidget *fresh = buildRow(i);
        QWidget *old = m_rows.at(i);
        m_column->replaceWidget(old, fresh);
        m_rows[i] = fresh;
        // Deletion is deferred, so the old row is hidden at once to keep it from showing over its
        // replacement.
        old->hide();
        old->deleteLater();
    }
    // The fresh row has no final position until the layout has run.
    QTimer::singleShot(0, this, [this] { scrollToHighlighted(); });
}

void AdaptiveOptionsView::scrollToHighlighted()
{
    // value() gives null for an index outside the list, so no highlight means no scrolling.
    QWidget *row = m_rows.value(m_highlighted);
    if (!row)
        return;
    QScrollBar *bar = verticalScrollBar();
    // Brings the row's middle to the viewport's middle: a row at 300 with height 40 in a viewport
    // of 200 gives 300 + 20 - 100 = 220, then held to the bar's range.
    const int target = qBound(bar->minimum(), row->y() + row->height() / 2 - viewport()->height() / 2, bar->maximum());
    if (target == bar->value())
        return;
    // One animation is found by name and reused, so quick key steps restart it from the current
    // position instead of running several against each other.
    auto *animation = findChild<QPropertyAnimation *>(QStringLiteral("centerHighlighted"));
    if (!animation) {
        animation = new QPropertyAnimation(bar, "value", this);
        animation->setObjectName(QStringLiteral("centerHighlighted"));
        animation->setDuration(kCenterScrollMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    animation->stop();
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start();
}

void AdaptiveOptionsView::updatePlacement()
{
    // Stays empty while the field is hidden or has no size, which makes place use its fallback
    // geometry.
    std::optional<QRect> box;
    QWidget *window = m_field ? m_field->window() : nullptr;
    if (m_field && window && m_field->isVisible() && !m_field->size().isEmpty())
        box = QRect(m_field->mapTo(window, QPoint(0, 0)), m_field->size());
    m_placement = place(box, window ? window->height() : 0, static_cast<int>(m_rows.size()), m_offset, m_maxHeight);
    m_placedFor = box;

    // Planning counts kRowHeight per row, but real rows may be lower. The list shrinks to their
    // summed height and never exceeds the planned one; taller content scrolls.
    int needed = 2 * frameWidth();
    for (QWidget *row : std::as_const(m_rows))
        needed += row->sizeHint().height();
    const QSize size(m_placement.geometry.width(), qBound(1, needed, m_placement.listHeight));
    if (this->size() != size)
        setFixedSize(size);
    // There is no layer yet during the constructor's first call.
    if (m_layer)
        m_layer->reposition();
}

bool AdaptiveOptionsView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        // Queued, so the field is measured after the move or resize has been handled. Several
        // events in a row may queue several updates, each measuring afresh.
        if (watched == m_field || (m_field && watched == m_field->window()))
            QMetaObject::invokeMethod(this, &AdaptiveOptionsView::updatePlacement, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void AdaptiveOptionsView::dismiss()
{
    // Deletion waits for the event loop, so a row whose press led here is not destroyed inside its
    // own handler. Callers drop their pointer after this call.
    if (m_layer) {
        m_layer->hide();
        m_layer->deleteLater();
        return;
    }
    hide();
    deleteLater();
}

// ---- CommonSearchBase ----

const QString &CommonSearchBase::createNewSkuLabel()
{
    static const QString label = QStringLiteral("+ Create New Sku");
    return label;
}

CommonSearchBase::~CommonSearchBase()
{
    // hideList calls no virtual method of this class, so it can run here although the derived part
    // is already destroyed.
    hideList();
}

void CommonSearchBase::hideEvent(QHideEvent *event)
{
    hideList();
    QWidget::hideEvent(event);
}

CommonSearchBase::CommonSearchBase(FieldBuilder fieldBuilder, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commonSearch"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("commonSearchField"));
    QPointer<CommonSearchBase> self(this);
    // The builder may keep this action longer than the box lives, so it holds a guarded pointer
    // and does nothing once the box is gone.
    SubmitAction submit = [self] {
        if (self)
            self->chooseHighlighted();
    };
    // The builder may wrap the field, decorate beside it or return null. In each case the field
    // ends up inside this box's layout.
    m_fieldWidget = fieldBuilder ? fieldBuilder(this, m_field, submit) : nullptr;
    if (!m_fieldWidget)
        m_fieldWidget = m_field;
    row->addWidget(m_fieldWidget);
    if (m_fieldWidget != m_field && !m_fieldWidget->isAncestorOf(m_field))
        row->addWidget(m_field); // a builder that only decorated
    setFocusProxy(m_field);

    // One request per edit: a keystroke changes text and cursor together.
    m_askTimer = new QTimer(this);
    m_askTimer->setSingleShot(true);
    m_askTimer->setInterval(0);
    connect(m_askTimer, &QTimer::timeout, this, &CommonSearchBase::askForOptions);
    connect(m_field, &QLineEdit::textChanged, this, &CommonSearchBase::valueChanged);
    // Cursor and selection changes ask again even though the text is the same.
    connect(m_field, &QLineEdit::cursorPositionChanged, this, &CommonSearchBase::valueChanged);
    connect(m_field, &QLineEdit::selectionChanged, this, &CommonSearchBase::valueChanged);
    m_field->installEventFilter(this);
}

QWidget *CommonSearchBase::optionsList() const
{
    // At most one of the two is set: showList clears both and then fills either the default view
    // or the derived class's own list.
    if (m_view)
        return m_view;
    return m_ownList;
}

bool CommonSearchBase::isListShown() const
{
    return optionsList() != nullptr;
}

void CommonSearchBase::valueChanged()
{
    // Without this guard, the label that choose writes into the field would itself be searched
    // for.
    if (!m_settingText)
        m_askTimer->start();
}

void CommonSearchBase::askForOptions()
{
    const QString text = m_field->text();
    // Empty text needs no request: options, highlight and list are cleared at once, and listeners
    // are still told.
    if (text.isEmpty()) {
        clearOptions();
        m_optionsText.clear();
        m_highlighted = -1;
        hideList();
        Q_EMIT optionsChanged();
        return;
    }
    fireAndForget(requestOptions(text), QStringLiteral("search box options"));
}

void CommonSearchBase::reloadOptions()
{
    askForOptions();
}

bool CommonSearchBase::acceptsOptionsFor(const QString &text) const
{
    // An answer for "ab" is refused once the field reads "abc", so a slow request cannot replace
    // the options of newer text.
    return m_field->text() == text && !text.isEmpty();
}

void CommonSearchBase::optionsTaken()
{
    // The new options must be stored before this call, since count() is read here. The text they
    // belong to is remembered so that FocusIn can tell whether they still fit.
    m_optionsText = m_field->text();
    m_highlighted = count() > 0 ? 0 : -1;
    // Options that arrive while the field lacks the focus are kept, and the list opens when the
    // focus returns with the same text.
    if (m_field->hasFocus() && count() > 0)
        showList();
    else
        hideList();
    Q_EMIT optionsChanged();
}

QWidget *CommonSearchBase::buildDefaultRow(int index, bool highlighted)
{
    QPointer<CommonSearchBase> self(this);
    // The row remembers only its index. The list is rebuilt for new options, and choose checks the
    // range again.
    return new OptionRow(labelAt(index), highlighted, [self, index] {
        if (self)
            self->choose(index);
    });
}

void CommonSearchBase::showList()
{
    hideList();
    if (count() == 0)
        return;
    if (QWidget *own = buildOwnList()) {
        m_ownList = own;
        // An AdaptiveOptionsView already has its own layer and refuses the focus itself. Any other
        // widget gets both here.
        if (!qobject_cast<AdaptiveOptionsView *>(own)) {
            refuseFocus(own);
            m_ownLayer = new DropdownLayer(this, own, DropdownLayer::belowLeft(), false);
        }
        return;
    }
    // Passing this as the container makes the list as wide as the whole box, decoration included,
    // not just the inner field.
    m_view = AdaptiveOptionsView::create(
        m_field, count(), m_highlighted, [this](int index, bool highlighted) { return buildDefaultRow(index, highlighted); },
        0, this);
}

void CommonSearchBase::hideList()
{
    if (m_view)
        m_view->dismiss();
    m_view = nullptr;
    // The list is taken down through whatever holds it: the layer made in showList, the view's own
    // layer, or the bare widget. Both pointers are then cleared, so isListShown is false at once
    // although deletion is deferred.
    if (m_ownLayer) {
        m_ownLayer->hide();
        m_ownLayer->deleteLater();
    } else if (auto *placed = qobject_cast<AdaptiveOptionsView *>(m_ownList.data())) {
        placed->dismiss();
    } else if (m_ownList) {
        m_ownList->hide();
        m_ownList->deleteLater();
    }
    m_ownLayer = nullptr;
    m_ownList = nullptr;
}

void CommonSearchBase::moveHighlight(int step)
{
    if (count() == 0)
        return;
    // The highlight stops at the ends instead of going round: with three options and index 2, Down
    // stays at 2 and nothing is rebuilt.
    const int next = qBound(0, m_highlighted + step, count() - 1);
    if (next == m_highlighted)
        return;
    m_highlighted = next;
    if (m_view)
        m_view->setHighlightedIndex(next);
    else
        showList(); // the owner's list is built anew with the new highlight
}

void CommonSearchBase::chooseHighlighted()
{
    // Submitting with no list open does nothing, and choose rejects a highlight of -1.
    if (isListShown())
        choose(m_highlighted);
}

void CommonSearchBase::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    // Both are read first, because the create branch clears the options they come from.
    const bool createNew = isCreateNewAt(index);
    const QString label = labelAt(index);
    hideList();
    // A request still waiting from the last edit would otherwise reopen the list after the choice.
    m_askTimer->stop();
    if (createNew) {
        clearOptions();
        m_optionsText.clear();
        m_highlighted = -1;
        fireAndForget(openCreateNewSku(), QStringLiteral("create-SKU dialog from the search box"));
        return;
    }
    m_settingText = true;
    m_field->setText(label);
    m_settingText = false;
    // selectAt may lead to the destruction of this box, so no member is touched afterwards until
    // the guard is checked. Options are cleared only after it, as the index refers to them.
    QPointer<CommonSearchBase> self(this);
    selectAt(index);
    if (!self)
        return;
    clearOptions();
    // With this text empty, a later FocusIn does not reopen the list for the chosen label.
    m_optionsText.clear();
    m_highlighted = -1;
    moveFocusOn();
    Q_EMIT choiceFinished();
}

QCoro::Task<void> CommonSearchBase::openCreateNewSku()
{
    QPointer<CommonSearchBase> self(this);
    co_await creatNewSkuDialog(this);
    // The box can be destroyed while the dialog is awaited. If it survives, the focus moves on and
    // choiceFinished follows, as after an ordinary choice.
    if (!self)
        co_return;
    self->moveFocusOn();
    Q_EMIT self->choiceFinished();
}

void CommonSearchBase::moveFocusOn()
{
    // The box, not only its field: a builder's decoration around the field is part of it.
    focusNextControl(this);
}

bool CommonSearchBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With no list open, the arrows and Enter keep their usual meaning in the field.
        if (!isListShown())
            break;
        if (key->key() == Qt::Key_Down) {
            moveHighlight(1);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            moveHighlight(-1);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true keeps Enter from the line edit, so its returnPressed signal is not
            // emitted for a choice.
            chooseHighlighted();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        // A popup such as the field's context menu takes the focus only for a while, so the list
        // stays open.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            hideList();
        break;
    case QEvent::FocusIn:
        // Reopens the kept options without a new request, but only if they were taken for exactly
        // the text now in the field.
        if (count() > 0 && !m_optionsText.isEmpty() && m_optionsText == m_field->text() && !isListShown())
            showList();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
